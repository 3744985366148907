#pragma once

#include <cstdint>
#include <string>

#include <fst/fst-decl.h>

#include "toolkit/search/arc_table.h"

namespace kaldi {

// An HCLG graph, checked and laid out for the search. It never changes, so any number of threads may share it.
class DecodingGraph {
public:
    using Arc = ArcTable::Arc;

    // Takes arcs as sound as fst::ReadFstKaldi leaves them. Throws a toolkit error if the graph has no start state or
    // has an epsilon cycle of negative cost.
    explicit DecodingGraph(ArcTable graph);
    explicit DecodingGraph(const fst::StdVectorFst& graph);

    // Reads a plain file with fst::ReadArcTable, and throws as that does too.
    explicit DecodingGraph(const std::string& path);

    StateId Start() const { return mStart; }
    StateId NumStates() const { return static_cast<StateId>(mFinalCosts.size()); }

    // Infinite unless the state is final.
    float Final(StateId state) const { return mFinalCosts[state]; }

    ArcRange<Arc> EmittingArcs(StateId state) const { return Run(2 * static_cast<size_t>(state)); }
    ArcRange<Arc> EpsilonArcs(StateId state) const { return Run(2 * static_cast<size_t>(state) + 1); }

    // Arcs are numbered through the whole graph.
    int32_t IndexOf(const Arc& arc) const { return static_cast<int32_t>(&arc - mArcs.data()); }
    const Arc& ArcAt(int32_t index) const { return mArcs[index]; }

    // An acoustic model fits the graph if it has at least this many transition ids.
    int32_t MaxInputLabel() const { return mMaxInputLabel; }

private:
    ArcRange<Arc> Run(size_t run) const { return {mArcs.data() + mRunStarts[run], mArcs.data() + mRunStarts[run + 1]}; }
    void CheckEpsilonCycles() const;

    StateId mStart;
    int32_t mMaxInputLabel = 0;
    BulkVector<float> mFinalCosts;
    BulkVector<Arc> mArcs;            // two runs for every state: its emitting arcs, then its epsilon arcs
    BulkVector<uint32_t> mRunStarts;  // and the end of the last run
};

}  // namespace kaldi
