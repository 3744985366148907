#pragma once

#include <cstring>

namespace kaldi {

// Four floats in one register, on any processor. Arithmetic and comparisons act on each lane.
using Float4 = float __attribute__((vector_size(16)));
inline constexpr int kLanes = 4;

inline Float4 Splat(float value) {
    return Float4{value, value, value, value};
}

inline Float4 Load4(const float* from) {
    Float4 lanes;
    std::memcpy(&lanes, from, sizeof(lanes));
    return lanes;
}

inline void Store4(Float4 lanes, float* to) {
    std::memcpy(to, &lanes, sizeof(lanes));
}

inline Float4 Min(Float4 a, Float4 b) {
    return a < b ? a : b;
}

inline Float4 Max(Float4 a, Float4 b) {
    return a > b ? a : b;
}

// The smallest lane, in all lanes.
inline Float4 MinAcross(Float4 v) {
    v = Min(v, Float4{v[2], v[3], v[0], v[1]});
    return Min(v, Float4{v[1], v[0], v[3], v[2]});
}

inline float SumAcross(Float4 v) {
    return (v[0] + v[2]) + (v[1] + v[3]);
}

}  // namespace kaldi
