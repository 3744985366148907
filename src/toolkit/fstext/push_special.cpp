#include <numeric>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"
#include "toolkit/io/error.h"

namespace kaldi {

using namespace graph;

namespace {

constexpr int kMaxRounds = 200;
constexpr int kRoundsPerTest = 5;
constexpr double kShift = 0.1;  // added to the diagonal, so that the iteration settles on a periodic graph too

// One element of the matrix of transition probabilities.
struct Link {
    StateId from;
    StateId to;
    double probability;
};

// A final cost counts as an arc back to the start.
std::vector<Link> LinksOf(const Graph& graph) {
    std::vector<Link> links;
    for (StateId state = 0; state < graph.NumStates(); ++state) {
        for (const Arc& arc : ArcsOf(graph, state)) {
            links.push_back({state, arc.nextstate, std::exp(-double{arc.weight.Value()})});
        }
        if (IsFinal(graph, state)) {
            links.push_back({state, graph.Start(), std::exp(-double{graph.Final(state).Value()})});
        }
    }
    return links;
}

// How far apart, as costs, the states' total probabilities would be after pushing with `vector`.
double Spread(const std::vector<double>& product, const std::vector<double>& vector) {
    double least = kImpossible;
    double most = 0;
    for (size_t state = 0; state < vector.size(); ++state) {
        const double total = product[state] / vector[state];
        least = std::min(least, total);
        most = std::max(most, total);
    }
    return std::log(most / least);
}

// The matrix's dominant eigenvector, by power iteration. Any positive vector keeps the costs of complete paths, so
// one that has not settled is still safe to push with.
std::vector<double> DominantEigenvector(const std::vector<Link>& links, size_t numStates, float delta) {
    std::vector<double> vector(numStates, 1 / std::sqrt(static_cast<double>(numStates)));
    std::vector<double> next(numStates);
    for (int round = 0; round < kMaxRounds; ++round) {
        std::fill(next.begin(), next.end(), 0.0);
        for (const Link& link : links) {
            next[link.from] += link.probability * vector[link.to];
        }
        const int roundsSinceFirstTest = round - (kRoundsPerTest + 1);
        if (roundsSinceFirstTest >= 0 && roundsSinceFirstTest % kRoundsPerTest == 0 && Spread(next, vector) <= delta) {
            return vector;
        }
        for (size_t state = 0; state < numStates; ++state) {
            next[state] += kShift * vector[state];
        }
        const double scale = 1 / std::sqrt(std::inner_product(next.begin(), next.end(), next.begin(), 0.0));
        for (size_t state = 0; state < numStates; ++state) {
            vector[state] = std::max(next[state] * scale, std::numeric_limits<double>::min());
        }
    }
    KALDI_WARNING("Special pushing has not settled after ", kMaxRounds, " rounds");
    return vector;
}

}  // namespace

void PushSpecial(Graph* graph, float delta) {
    RequireValid(*graph);
    if (graph->Start() == fst::kNoStateId) {
        return;
    }
    std::vector<double> potentials = DominantEigenvector(LinksOf(*graph), graph->NumStates(), delta);
    for (double& potential : potentials) {
        potential = std::log(potential);
    }
    for (StateId state = 0; state < graph->NumStates(); ++state) {
        const auto pushed = [&](Weight cost, StateId to) {
            return Weight(static_cast<float>(cost.Value() + potentials[state] - potentials[to]));
        };
        ChangeArcs(graph, state, [&](Arc& arc) { arc.weight = pushed(arc.weight, arc.nextstate); });
        graph->SetFinal(state, pushed(graph->Final(state), graph->Start()));
    }
    RequireValid(*graph);
}

}  // namespace kaldi
