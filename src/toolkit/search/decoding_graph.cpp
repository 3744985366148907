#include "toolkit/search/decoding_graph.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <fst/vector-fst.h>

#include "toolkit/io/error.h"
#include "toolkit/search/graph_reader.h"

namespace kaldi {
namespace {

ArcTable ToArcTable(const fst::StdVectorFst& graph) {
    ArcTable table;
    table.start = graph.Start();
    for (StateId state = 0; state < graph.NumStates(); ++state) {
        for (fst::ArcIterator<fst::StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next()) {
            const fst::StdArc& arc = arcs.Value();
            table.arcs.push_back({arc.ilabel, arc.olabel, arc.weight.Value(), arc.nextstate});
        }
        table.EndState(graph.Final(state).Value());
    }
    return table;
}

// Keeps the order within each kind, and returns the first epsilon arc.
ArcTable::Arc* MoveEpsilonsLast(ArcTable::Arc* begin, ArcTable::Arc* end) {
    const auto emits = [](const ArcTable::Arc& arc) { return arc.ilabel != 0; };
    // Most states have nothing to move, and the partition would allocate for each.
    ArcTable::Arc* epsilon = std::find_if_not(begin, end, emits);
    return std::any_of(epsilon, end, emits) ? std::stable_partition(epsilon, end, emits) : epsilon;
}

}  // namespace

DecodingGraph::DecodingGraph(const std::string& path) : DecodingGraph(fst::ReadArcTable(path)) {}

DecodingGraph::DecodingGraph(const fst::StdVectorFst& graph) : DecodingGraph(ToArcTable(graph)) {}

DecodingGraph::DecodingGraph(ArcTable graph)
    : mStart(graph.start), mFinalCosts(std::move(graph.finalCosts)), mArcs(std::move(graph.arcs)) {
    if (mStart == fst::kNoStateId) {
        KALDI_ERROR("Graph has no start state");
    }
    mRunStarts.reserve(2 * static_cast<size_t>(NumStates()) + 1);
    mRunStarts.push_back(0);
    Arc* const arcs = mArcs.data();
    for (StateId state = 0; state < NumStates(); ++state) {
        const uint32_t end = graph.firstArcs[state + 1];
        mRunStarts.push_back(static_cast<uint32_t>(MoveEpsilonsLast(arcs + graph.firstArcs[state], arcs + end) - arcs));
        mRunStarts.push_back(end);
    }
    for (const Arc& arc : mArcs) {
        mMaxInputLabel = std::max(mMaxInputLabel, arc.ilabel);
    }
    CheckEpsilonCycles();
}

// The search would go round a negative cycle for ever. This is Bellman-Ford from all states at once: without such a
// cycle, costs stop falling after as many rounds as the longest run of epsilon arcs has arcs.
void DecodingGraph::CheckEpsilonCycles() const {
    constexpr int kMaxRounds = 1000;
    BulkVector<double> costs(NumStates(), 0.0);
    BulkVector<int> lastRound(NumStates(), -1);
    BulkVector<StateId> improved(NumStates());
    std::iota(improved.begin(), improved.end(), 0);
    BulkVector<StateId> sources;
    for (int round = 0; !improved.empty(); ++round) {
        if (round == kMaxRounds) {
            KALDI_ERROR("Graph has an epsilon cycle of negative cost that reaches state ", improved.front());
        }
        sources.swap(improved);
        improved.clear();
        for (const StateId state : sources) {
            for (const Arc& arc : EpsilonArcs(state)) {
                const double cost = costs[state] + arc.weight;
                if (cost >= costs[arc.nextstate]) {
                    continue;
                }
                costs[arc.nextstate] = cost;
                if (std::exchange(lastRound[arc.nextstate], round) != round) {
                    improved.push_back(arc.nextstate);
                }
            }
        }
    }
}

}  // namespace kaldi
