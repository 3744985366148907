#pragma once

#include <cmath>

namespace kaldi {

// The weight of value i in coefficient k of the orthonormal cosine transform (DCT-II) of `size` values.
inline double DctWeight(int k, int i, int size) {
    return std::sqrt((k == 0 ? 1.0 : 2.0) / size) * std::cos(M_PI * k * (i + 0.5) / size);
}

}  // namespace kaldi
