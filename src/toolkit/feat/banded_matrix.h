#pragma once

#include <functional>
#include <vector>

#include "toolkit/feat/float4.h"

namespace kaldi {

// A small constant matrix in which neighbouring rows have their non-zero elements in much the same columns: a filter
// bank, an interpolation or a dense transform. At this size a call of BLAS costs more than the product.
class BandedMatrix {
public:
    BandedMatrix(int numRows, int numColumns, const std::function<double(int row, int column)>& element);

    int NumRows() const { return mNumRows; }

    void Multiply(const float* vector, float* product) const;

    // One element of the product.
    float MultiplyRow(int row, const float* vector) const;

private:
    static constexpr int kBandRows = 2 * kLanes;

    // kBandRows rows, without the columns at either end that are zero in all of them.
    struct Band {
        int firstColumn;
        int numColumns;
        size_t offset;  // in mElements, where the band lies column after column
    };

    int mNumRows;
    std::vector<Band> mBands;
    std::vector<float> mElements;
};

}  // namespace kaldi
