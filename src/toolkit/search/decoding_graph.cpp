#include "toolkit/search/decoding_graph.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <fst/vector-fst.h>

#include "toolkit/io/error.h"
#include "toolkit/search/graph_reader.h"

namespace kaldi {

DecodingGraph::DecodingGraph(const std::string& path) : DecodingGraph(*fst::ReadFstKaldi(path)) {}

DecodingGraph::DecodingGraph(const fst::StdVectorFst& graph) : mStart(graph.Start()) {
    if (mStart == fst::kNoStateId) {
        KALDI_ERROR("Graph has no start state");
    }
    mArcs.reserve(fst::CountArcs(graph));
    mFinalCosts.reserve(graph.NumStates());
    mRunStarts.reserve(2 * static_cast<size_t>(graph.NumStates()) + 1);
    mRunStarts.push_back(0);
    for (StateId state = 0; state < graph.NumStates(); ++state) {
        mFinalCosts.push_back(graph.Final(state).Value());
        for (const bool emitting : {true, false}) {
            for (fst::ArcIterator<fst::StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next()) {
                const fst::StdArc& arc = arcs.Value();
                if ((arc.ilabel != 0) == emitting) {
                    mArcs.push_back({arc.ilabel, arc.olabel, arc.weight.Value(), arc.nextstate});
                    mMaxInputLabel = std::max(mMaxInputLabel, arc.ilabel);
                }
            }
            mRunStarts.push_back(static_cast<uint32_t>(mArcs.size()));
        }
    }
    CheckEpsilonCycles();
}

// The search would go round a negative cycle for ever. This is Bellman-Ford from all states at once: without such a
// cycle, costs stop falling after as many rounds as the longest run of epsilon arcs has arcs.
void DecodingGraph::CheckEpsilonCycles() const {
    constexpr int kMaxRounds = 1000;
    std::vector<double> costs(NumStates(), 0.0);
    std::vector<int> lastRound(NumStates(), -1);
    std::vector<StateId> improved(NumStates());
    std::iota(improved.begin(), improved.end(), 0);
    std::vector<StateId> sources;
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
