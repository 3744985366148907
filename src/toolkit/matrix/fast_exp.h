#pragma once

#include <cstdint>

#include "toolkit/io/bit_cast.h"

// Inline and free of branches, so that loops over them vectorise.
namespace kaldi {

// e^x within a few units of the last place. The argument is held to the range in which the result is a normal float.
inline float FastExp(float x) {
    constexpr float kLowest = -87.0f;
    constexpr float kHighest = 87.0f;
    constexpr float kLog2E = 1.44269504f;
    // ln 2 in two parts; the first is short enough to be multiplied exactly.
    constexpr float kLn2Head = 0x1.62e4p-1f;
    constexpr float kLn2Tail = 1.42860682e-6f;
    // Adding this rounds to a whole number, which then stands in the lowest bits.
    constexpr float kRounder = 0x1.8p23f;

    x = x > kLowest ? x : kLowest;
    x = x < kHighest ? x : kHighest;
    // e^x = 2^n * e^r, and for |r| <= ln(2) / 2 the series converges quickly.
    const float rounded = x * kLog2E + kRounder;
    const float n = rounded - kRounder;
    const float r = (x - n * kLn2Head) - n * kLn2Tail;
    const float series =
        1 + r * (1 + r * (1.0f / 2 + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
    return BitCast<float>(BitCast<uint32_t>(series) + (BitCast<uint32_t>(rounded) << 23));
}

inline float FastSigmoid(float x) {
    return 1 / (1 + FastExp(-x));
}

inline float FastTanh(float x) {
    return 2 * FastSigmoid(2 * x) - 1;
}

}  // namespace kaldi
