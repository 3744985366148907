#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace DodazOreduz::Asr {

// The fraction bits of costs: beams, confidences, arc weights and log priors.
inline constexpr int kCostBits = 9;

// `value` with that many fraction bits, rounded half up and saturated. NaN gives 0.
template <typename Word>
Word Fxpm(float value, int fractionBits) {
    using Limits = std::numeric_limits<Word>;
    const double rounded = std::floor(std::ldexp(double{value}, fractionBits) + 0.5);
    return std::isnan(rounded) ? 0 : static_cast<Word>(std::clamp<double>(rounded, Limits::min(), Limits::max()));
}

inline bool FitsU16(int64_t value) {
    return value >= 0 && value <= std::numeric_limits<uint16_t>::max();
}

}  // namespace DodazOreduz::Asr
