#pragma once

#include <cstdint>

#include "toolkit/memory/bulk_memory.h"
#include "toolkit/search/lattice.h"

namespace kaldi {

// A graph with tropical weights, in three flat arrays.
struct ArcTable {
    struct Arc {
        int32_t ilabel;
        int32_t olabel;
        float weight;
        StateId nextstate;
    };

    StateId NumStates() const { return static_cast<StateId>(finalCosts.size()); }

    // Its arcs are those that were added since the state before.
    void EndState(float finalCost) {
        finalCosts.push_back(finalCost);
        firstArcs.push_back(static_cast<uint32_t>(arcs.size()));
    }

    StateId start = -1;  // if there is none
    BulkVector<Arc> arcs;
    BulkVector<float> finalCosts;
    BulkVector<uint32_t> firstArcs = {0};  // of each state, and the end of the last state's
};

}  // namespace kaldi
