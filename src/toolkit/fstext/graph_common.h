#pragma once

#include <fst/vector-fst.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// What the sources of this folder share. Callers include fst_ops.h.
namespace kaldi::graph {

using Graph = fst::StdVectorFst;
using Arc = fst::StdArc;
using Label = Arc::Label;
using StateId = Arc::StateId;
using Weight = Arc::Weight;

inline constexpr Label kEpsilon = 0;
inline constexpr float kImpossible = std::numeric_limits<float>::infinity();

// Raises a toolkit error if OpenFst has marked the graph as broken, or if a label, a cost or a state number makes no
// sense. Every step starts with this, which also stops OpenFst from ending the process on an error.
void RequireValid(const Graph& graph);

// A state's arcs, for a range-based for. Valid until that state is changed.
class ArcsOf {
public:
    ArcsOf(const Graph& graph, StateId state) { graph.InitArcIterator(state, &mData); }
    const Arc* begin() const { return mData.arcs; }
    const Arc* end() const { return mData.arcs + mData.narcs; }

private:
    fst::ArcIteratorData<Arc> mData;
};

// Calls change(Arc&) for each arc of a state.
template <typename Change>
void ChangeArcs(Graph* graph, StateId state, Change change) {
    for (fst::MutableArcIterator<Graph> it(graph, state); !it.Done(); it.Next()) {
        Arc arc = it.Value();
        change(arc);
        it.SetValue(arc);
    }
}

inline bool IsFinal(const Graph& graph, StateId state) {
    return graph.Final(state) != Weight::Zero();
}

// The cost of either of two events: their probabilities add.
inline double AddAsProbabilities(double a, double b) {
    const auto [low, high] = std::minmax(a, b);
    return high == kImpossible ? low : low - std::log1p(std::exp(low - high));
}

// Two ids as one key of a hash table.
inline uint64_t PairKey(int32_t first, int32_t second) {
    return uint64_t{static_cast<uint32_t>(first)} << 32 | static_cast<uint32_t>(second);
}

}  // namespace kaldi::graph
