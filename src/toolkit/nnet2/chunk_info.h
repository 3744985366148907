#pragma once

#include <vector>

#include "toolkit/nnet2/nnet.h"

namespace kaldi::nnet2 {

// The rows that enter one component, or leave the network, in a batch.
struct ChunkInfo {
    // The ascending frame of each row, counted from the batch's start. At half rate they count double frames from
    // component 1 on.
    std::vector<int32> offsets;
    // Where the component splices: for each of its output rows, the rows here that its context entries read.
    std::vector<int32> sources;
};

// Whether the network has the shape that skip-frame mode presumes: it opens with a splice of five entries, and each
// later splice has two entries that can be halved without reaching further than they did.
bool SupportsHalfRate(const Nnet& nnet);

}  // namespace kaldi::nnet2
