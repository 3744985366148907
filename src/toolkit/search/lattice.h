#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kaldi {

using StateId = int32_t;
inline constexpr StateId kNoStateId = -1;
inline constexpr float kInfiniteCost = std::numeric_limits<float>::infinity();

// The two costs (negated log-probabilities) of an arc or a final state. The acoustic one is already scaled.
struct LatticeWeight {
    float graph_cost = 0;
    float acoustic_cost = 0;

    static LatticeWeight One() { return {}; }
    static LatticeWeight Zero() { return {kInfiniteCost, kInfiniteCost}; }

    bool IsZero() const { return graph_cost == kInfiniteCost && acoustic_cost == kInfiniteCost; }
    float Total() const { return graph_cost + acoustic_cost; }
};

inline LatticeWeight operator+(LatticeWeight a, LatticeWeight b) {
    return {a.graph_cost + b.graph_cost, a.acoustic_cost + b.acoustic_cost};
}

inline LatticeWeight operator-(LatticeWeight a, LatticeWeight b) {
    return {a.graph_cost - b.graph_cost, a.acoustic_cost - b.acoustic_cost};
}

struct LatticeArc {
    int32_t ilabel = 0;  // a transition id, or 0 on an arc that takes no frame
    int32_t olabel = 0;  // a word id, or 0
    LatticeWeight weight;
    StateId nextstate = kNoStateId;
};

// A view of consecutive arcs.
template <typename Arc>
class ArcRange {
public:
    ArcRange(const Arc* begin, const Arc* end) : mBegin(begin), mEnd(end) {}

    const Arc* begin() const { return mBegin; }
    const Arc* end() const { return mEnd; }
    size_t size() const { return mEnd - mBegin; }
    bool empty() const { return mBegin == mEnd; }
    const Arc& operator[](size_t index) const { return mBegin[index]; }

private:
    const Arc* mBegin;
    const Arc* mEnd;
};

// Paths through the decoding graph, with one emitting arc for every frame.
//
// A best path is taken after every chunk and may be minutes long, so states and arcs lie in two flat arrays, and
// copies share them until one is changed. All copies belong to one thread.
class Lattice {
public:
    StateId Start() const { return mData ? mData->start : kNoStateId; }
    StateId NumStates() const { return mData ? static_cast<StateId>(mData->states.size()) : 0; }

    // LatticeWeight::Zero() unless the state is final.
    LatticeWeight Final(StateId state) const { return mData->states[state].final; }
    bool IsFinal(StateId state) const { return !Final(state).IsZero(); }

    // Valid until the lattice changes.
    ArcRange<LatticeArc> Arcs(StateId state) const {
        const State& entry = mData->states[state];
        return {mData->arcs.data() + entry.arcsBegin, mData->arcs.data() + entry.arcsEnd};
    }
    size_t NumArcs(StateId state) const { return Arcs(state).size(); }

    StateId AddState();
    void SetStart(StateId state) { Edit().start = state; }
    void SetFinal(StateId state, LatticeWeight weight) { Edit().states[state].final = weight; }

    // Cheapest when the arcs of a state are added one after another.
    void AddArc(StateId state, const LatticeArc& arc);

    void DeleteStates() { mData.reset(); }

    // Room for this many, so that a path that grows frame by frame neither moves nor holds two copies of itself.
    void Reserve(StateId numStates, size_t numArcs);

    // For a path that was built from state 0 onwards: keeps its first arcs, and no state is final afterwards.
    void TruncatePath(size_t numArcs);

private:
    struct State {
        LatticeWeight final = LatticeWeight::Zero();
        uint32_t arcsBegin = 0;
        uint32_t arcsEnd = 0;
    };
    struct Data {
        StateId start = kNoStateId;
        std::vector<State> states;
        std::vector<LatticeArc> arcs;
    };

    Data& Edit();

    std::shared_ptr<Data> mData;
};

}  // namespace kaldi

namespace fst {

// The non-zero labels and the total weight of a linear lattice; any output may be null. A lattice without a start
// gives empty sequences. One that is not linear gives false and leaves the outputs as they were.
bool GetLinearSymbolSequence(const kaldi::Lattice& lattice, std::vector<int32_t>* ilabels,
                             std::vector<int32_t>* olabels, kaldi::LatticeWeight* weight);

}  // namespace fst
