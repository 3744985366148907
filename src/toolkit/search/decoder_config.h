#pragma once

#include <cstdint>
#include <limits>

namespace kaldi {

struct DeterminizeLatticeOptions {
    float delta = 1.0f / 1024;   // costs this close count as equal
    int32_t max_mem = 50000000;  // bytes; beyond them the worse word sequences are left out
};

struct LatticeFasterDecoderConfig {
    float beam = 16.0f;
    int32_t max_active = std::numeric_limits<int32_t>::max();
    int32_t min_active = 200;
    float lattice_beam = 10.0f;
    int32_t prune_interval = 25;  // frames
    bool determinize_lattice = true;
    float beam_delta = 0.5f;   // added to the beam that max_active or min_active imposes
    float prune_scale = 0.1f;  // of lattice_beam: smaller changes do not carry pruning further back
    DeterminizeLatticeOptions det_opts;

    // Turn this off if only best paths are read. They stay the same, the search is faster, and it holds a few bytes
    // for every past frame instead of kilobytes; its lattices then have one path to each active state.
    bool keep_alternatives = true;
};

}  // namespace kaldi
