#pragma once

#include <atomic>

namespace kaldi {

// Runs every nnet2 network of the process at half the frame rate: one output row serves two frames. Any thread may
// set it; a decodable reads it once for each batch. Networks of another shape than the mode presumes (chunk_info.h)
// and external computations stay at the full rate.
inline std::atomic<bool> g_skip_frame{false};

}  // namespace kaldi
