/*
 * Changes the flat storage that copies of a lattice share, and reads labels and weight off a
 * lattice that is a single path. The changes go through Edit(), which first gives this lattice
 * data of its own.
 */
#include "toolkit/search/lattice.h"

namespace kaldi {

Lattice::Data& Lattice::Edit() {
    if (!mData) {
        // The count can be relied on only because all copies stay in one thread.
        mData = std::make_shared<Data>();
    } else if (mData.use_count() > 1) {
        mData = std::make_shared<Data>(*mData);
    }
    return *mData;
}

StateId Lattice::AddState() {
    Edit().states.emplace_back();
    return NumStates() - 1;
}

void Lattice::AddArc(StateId state, const LatticeArc& arc) {
    const LatticeArc added = arc;  // it may be one of ours, which growing would move
    Data& data = Edit();
    State& entry = data.states[state];
    // A state's arcs must be consecutive. If state 0 has arcs 0 and 1, and state 1 has arc 2,
    // another arc for state 0 copies its two to 3 and 4 and lands at 5; the old places stay
    // unused.
    if (entry.arcsEnd != data.arcs.size()) {
        const auto newBegin = static_cast<uint32_t>(data.arcs.size());
        for (uint32_t i = entry.arcsBegin; i < entry.arcsEnd; ++i) {
            data.arcs.push_back(data.arcs[i]);
        }
        entry.arcsBegin = newBegin;
    }
    data.arcs.push_back(added);
    entry.arcsEnd = static_cast<uint32_t>(data.arcs.size());
}

void Lattice::Reserve(StateId numStates, size_t numArcs) {
    Data& data = Edit();
    data.states.reserve(numStates);
    data.arcs.reserve(numArcs);
}

void Lattice::TruncatePath(size_t numArcs) {
    Data& data = Edit();
    data.start = 0;
    data.arcs.resize(numArcs);
    data.states.resize(numArcs + 1);
    // The new last state may still refer to an arc that was just cut off, so it is emptied.
    data.states.back() = State();
}

}  // namespace kaldi

namespace fst {
namespace {

bool IsLinear(const kaldi::Lattice& lattice) {
    kaldi::StateId state = lattice.Start();
    // A path meets no state twice, so if no final state turns up within NumStates() steps, there
    // is a cycle.
    for (kaldi::StateId visited = 0; visited < lattice.NumStates(); ++visited) {
        if (lattice.IsFinal(state)) {
            return lattice.NumArcs(state) == 0;
        }
        if (lattice.NumArcs(state) != 1) {
            return false;
        }
        state = lattice.Arcs(state)[0].nextstate;
    }
    return false;
}

}  // namespace

bool GetLinearSymbolSequence(const kaldi::Lattice& lattice, std::vector<int32_t>* ilabels,
                             std::vector<int32_t>* olabels, kaldi::LatticeWeight* weight) {
    kaldi::StateId state = lattice.Start();
    // Checked before any output is touched. It also guarantees that the loop below ends and finds
    // an arc at each state that is not final.
    if (state != kaldi::kNoStateId && !IsLinear(lattice)) {
        return false;
    }
    for (auto* labels : {ilabels, olabels}) {
        if (labels != nullptr) {
            labels->clear();
        }
    }
    kaldi::LatticeWeight total = kaldi::LatticeWeight::Zero();
    if (state != kaldi::kNoStateId) {
        total = kaldi::LatticeWeight::One();
        while (!lattice.IsFinal(state)) {
            const kaldi::LatticeArc& arc = lattice.Arcs(state)[0];
            if (ilabels != nullptr && arc.ilabel != 0) {
                ilabels->push_back(arc.ilabel);
            }
            if (olabels != nullptr && arc.olabel != 0) {
                olabels->push_back(arc.olabel);
            }
            total = total + arc.weight;
            state = arc.nextstate;
        }
        total = total + lattice.Final(state);
    }
    if (weight != nullptr) {
        *weight = total;
    }
    return true;
}

}  // namespace fst
