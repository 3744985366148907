#pragma once

#include <cmath>

#include "toolkit/matrix/matrix.h"

namespace kaldi {

// The first `rows` rows of the orthonormal cosine transform (DCT-II) of `size` values.
inline Matrix<BaseFloat> DctBasis(int32 rows, int32 size) {
    Matrix<BaseFloat> basis(rows, size);
    for (int32 k = 0; k < rows; ++k) {
        const double weight = std::sqrt((k == 0 ? 1.0 : 2.0) / size);
        for (int32 i = 0; i < size; ++i) {
            basis(k, i) = static_cast<BaseFloat>(weight * std::cos(M_PI * k * (i + 0.5) / size));
        }
    }
    return basis;
}

}  // namespace kaldi
