#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/search/decoder_config.h"
#include "toolkit/search/lattice.h"

namespace kaldi {

struct CompactLatticeWeight {
    LatticeWeight costs;
    std::vector<int32_t> transition_ids;
};

// A lattice of words with one path for each word sequence. The weights along a path add up to the costs and the
// transition ids of that sequence's best alignment; they do not mark where its words begin.
struct CompactLattice {
    struct Arc {
        int32_t word;
        CompactLatticeWeight weight;
        StateId nextstate;
    };
    struct State {
        std::vector<Arc> arcs;
        std::optional<CompactLatticeWeight> final;
    };

    std::vector<State> states;  // paths start in the first, if there are any
};

// Keeps at least the word sequences within `beam` of the best one. The input must be topologically sorted.
CompactLattice DeterminizeLatticePruned(const Lattice& lattice, float beam, const DeterminizeLatticeOptions& options);

}  // namespace kaldi
