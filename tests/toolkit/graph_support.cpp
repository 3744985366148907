/*
 * Builds, reads and compares graphs for the tests. The comparison rests on RandomPath, which walks
 * through a graph and notes the labels, and on CheapestCost, which finds the best cost for those
 * labels in any graph. SamePaths joins the two, and ExpectLike adds limits on size. Epsilons are
 * left out of the labels, so graphs that place them differently can still be equal. MakeHclg runs
 * the whole chain of build steps, each on the result of the one before.
 */
#include "toolkit/graph_support.h"

#include <deque>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "support/files.h"
#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/hmm_fst.h"

namespace kaldi::Testing {
namespace {

struct Path {
    Labels inputs;  // both without epsilons
    Labels outputs;
};

using Arc = fst::StdArc;
using Arcs = fst::ArcIterator<Graph>;

// Ends at a state without arcs, or at a final state with a chance of one in three. The graph needs
// a start state and a way from each state to an end, or the walk would not stop or would return
// labels that the graph does not accept.
Path RandomPath(const Graph& graph, std::mt19937& random) {
    Path path;
    for (int state = graph.Start();;) {
        const bool isFinal = graph.Final(state) != Arc::Weight::Zero();
        if (graph.NumArcs(state) == 0 || (isFinal && random() % 3 == 0)) {
            return path;
        }
        Arcs arcs(graph, state);
        arcs.Seek(random() % graph.NumArcs(state));
        const Arc& arc = arcs.Value();
        // The comparison serves as the number of copies to insert: 1 for a real label, 0 for an
        // epsilon.
        path.inputs.insert(path.inputs.end(), arc.ilabel != 0, arc.ilabel);
        path.outputs.insert(path.outputs.end(), arc.olabel != 0, arc.olabel);
        state = arc.nextstate;
    }
}

// Moves `position` past `label`, if that is what comes next.
bool Match(int label, const Labels& labels, size_t& position) {
    // An epsilon matches anywhere and leaves the position alone. A label that differs still moves
    // it, so a caller has to discard the position when this returns false.
    return label == 0 || (position < labels.size() && labels[position++] == label);
}

}  // namespace

Graph ReadGraph(const std::string& path) {
    // OpenFst returns a null pointer on failure, and otherwise a graph that the caller must free.
    const std::unique_ptr<Graph> graph(Graph::Read(path));
    if (!graph) {
        throw std::runtime_error("cannot read " + path);
    }
    return *graph;
}

Labels SymbolIds(const std::string& path, const std::string& prefix) {
    std::istringstream table(DodazOreduz::Testing::ReadFile(path));
    Labels ids;
    std::string symbol;
    for (int id = 0; table >> symbol >> id;) {
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the symbol begins with the prefix.
        if (symbol.rfind(prefix, 0) == 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

Graph MakeHclg(const Graph& l, const Graph& g, const Labels& disambigPhones, const ContextDependency& tree,
               const TransitionModel& model) {
    Graph graph;
    TableCompose(l, g, &graph);
    // The disambiguation symbols are still in the graph here and in the second determinization.
    // They keep apart words that sound alike, whose outputs could otherwise be held back without
    // end.
    DeterminizeStarInLog(&graph);
    MinimizeEncoded(&graph);
    PushSpecial(&graph);
    ContextLabels labels;
    ComposeContext(disambigPhones, tree.ContextWidth(), tree.CentralPosition(), graph, &graph, &labels);
    Labels disambigIds;
    // Fills disambigIds, which the removal below needs, so the H transducer has to be made first.
    TableCompose(GetHTransducer(labels, tree, model, 1, &disambigIds), graph, &graph);
    DeterminizeStarInLog(&graph);
    RemoveSomeInputSymbols(disambigIds, &graph);
    RemoveEpsLocalInLog(&graph);
    MinimizeEncoded(&graph);
    // The self-loops come last, so the steps above work on the smaller graph without them.
    AddSelfLoops(model, kSelfLoopScale, &graph);
    return graph;
}

// Parts are split by semicolons. Four or five numbers are an arc: from, to, input, output and
// cost. One or two are a final state and its cost. State 0 is the start.
Graph MakeGraph(const std::string& text) {
    Graph graph;
    const auto state = [&graph](float number) {
        // Adds all states up to the number, so a state may be named before those below it.
        while (graph.NumStates() <= number) {
            graph.AddState();
        }
        return static_cast<int>(number);
    };
    graph.SetStart(state(0));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line, ';');) {
        std::istringstream in(line);
        std::vector<float> fields{std::istream_iterator<float>(in), {}};
        const bool isArc = fields.size() >= 4;
        // Stands in for a cost left out: "3" becomes 3 0, a final cost of 0, and an arc of four
        // numbers gets a fifth. After a given cost it is not read. The count has to be taken
        // before this.
        fields.push_back(0);
        const int from = state(fields[0]);
        if (isArc) {
            graph.AddArc(from,
                         Arc(static_cast<int>(fields[2]), static_cast<int>(fields[3]), fields[4], state(fields[1])));
        } else {
            graph.SetFinal(from, fields[1]);
        }
    }
    return graph;
}

// Searches over places, each a state with the number of labels read and written so far, and
// revisits a place whenever a cheaper way to it turns up. Without `inputs` any input is accepted
// and the read count stays 0. The result is infinite if no path fits.
double CheapestCost(const Graph& graph, const std::optional<Labels>& inputs, const Labels& outputs) {
    using Place = std::tuple<int, size_t, size_t>;  // state, inputs read, outputs written
    std::deque<Place> changed = {{graph.Start(), 0, 0}};
    std::map<Place, double> costs = {{changed.front(), 0}};
    double best = INFINITY;
    for (; !changed.empty(); changed.pop_front()) {
        const auto [state, read, written] = changed.front();
        // Looked up now and not when queued, since a cheaper way may have been found in between.
        const double cost = costs[changed.front()];
        if ((!inputs || read == inputs->size()) && written == outputs.size()) {
            // The final cost of a state that is not final is infinite, so it never wins.
            best = std::min(best, cost + graph.Final(state).Value());
        }
        for (Arcs arcs(graph, state); !arcs.Done(); arcs.Next()) {
            const Arc& arc = arcs.Value();
            Place next = {arc.nextstate, read, written};
            if ((!inputs || Match(arc.ilabel, *inputs, std::get<1>(next))) &&
                Match(arc.olabel, outputs, std::get<2>(next))) {
                double& known = costs.try_emplace(next, INFINITY).first->second;
                // The margin keeps rounding from queueing a place again and again round a cycle of
                // cost 0. A cycle with a negative total would still never end, so graphs must not
                // have one.
                if (cost + arc.weight.Value() < known - 1e-6) {
                    known = cost + arc.weight.Value();
                    changed.push_back(next);
                }
            }
        }
    }
    return best;
}

testing::AssertionResult SamePaths(const Graph& a, const Graph& b, double tolerance, int numPaths) {
    // An empty graph has no start state for RandomPath to begin at.
    if (a.NumStates() == 0 || b.NumStates() == 0) {
        return testing::AssertionFailure() << "a graph is empty";
    }
    std::mt19937 random(1);
    for (int i = 0; i < numPaths; ++i) {
        // Walks alternate between the graphs, because a path that only one of them has can be
        // found only by walking that one.
        const Path path = RandomPath(i % 2 == 0 ? a : b, random);
        const double inA = CheapestCost(a, path.inputs, path.outputs);
        const double inB = CheapestCost(b, path.inputs, path.outputs);
        // Written as a negation so that NaN fails too. That is the difference of two infinite
        // costs, when neither graph accepts the labels.
        if (!(std::abs(inA - inB) <= tolerance)) {
            return testing::AssertionFailure()
                   << testing::PrintToString(path.inputs) << " : " << testing::PrintToString(path.outputs) << " costs "
                   << inA << " and " << inB;
        }
    }
    return testing::AssertionSuccess();
}

// Costs must agree, but the size has only an upper limit, so a graph smaller than Kaldi's passes.
void ExpectLike(const Graph& ours, const Graph& kaldis, double maxGrowth) {
    EXPECT_TRUE(SamePaths(ours, kaldis, kPathCostTolerance));
    EXPECT_LE(ours.NumStates(), maxGrowth * kaldis.NumStates());
    EXPECT_LE(fst::CountArcs(ours), maxGrowth * fst::CountArcs(kaldis));
}

// A state's total is the negative logarithm of its summed probabilities. Two arcs of 0.693 are 1/2
// each, so they give 0. A state with no arcs and no final cost gives infinity, and an empty graph
// leaves the range at its inverted start values.
std::pair<double, double> RangeOfStateTotals(const Graph& graph) {
    std::pair<double, double> range = {INFINITY, -INFINITY};
    for (int state = 0; state < graph.NumStates(); ++state) {
        double total = std::exp(-double{graph.Final(state).Value()});
        for (Arcs arcs(graph, state); !arcs.Done(); arcs.Next()) {
            total += std::exp(-double{arcs.Value().weight.Value()});
        }
        range = {std::min(range.first, -std::log(total)), std::max(range.second, -std::log(total))};
    }
    return range;
}

}  // namespace kaldi::Testing
