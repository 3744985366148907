#pragma once

#include <cstdint>

namespace kaldi {

using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;

// The precision of features, network values and costs.
using BaseFloat = float;

}  // namespace kaldi
