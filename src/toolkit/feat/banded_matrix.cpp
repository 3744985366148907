/*
 * Stores a matrix in bands of eight rows and multiplies it by a vector with two four-lane sums per
 * band. The constructor evaluates each element once and keeps the range of columns that a band
 * uses. Multiply reads the stored elements strictly in sequence, so it depends on the order in
 * which the constructor appended them.
 */
#include "toolkit/feat/banded_matrix.h"

#include <algorithm>

namespace kaldi {

BandedMatrix::BandedMatrix(int numRows, int numColumns, const std::function<double(int, int)>& element)
    : mNumRows(numRows) {
    std::vector<float> dense;
    for (int firstRow = 0; firstRow < numRows; firstRow += kBandRows) {
        dense.assign(static_cast<size_t>(numColumns) * kBandRows, 0.0f);
        int begin = numColumns;
        int end = 0;
        for (int row = firstRow; row < std::min(firstRow + kBandRows, numRows); ++row) {
            for (int column = 0; column < numColumns; ++column) {
                const auto value = static_cast<float>(element(row, column));
                if (value != 0) {
                    // Row 10 of column 3 belongs to the band that starts at row 8 and lands at 3 *
                    // 8 + 10 - 8 = 26.
                    dense[column * kBandRows + row - firstRow] = value;
                    begin = std::min(begin, column);
                    end = std::max(end, column + 1);
                }
            }
        }
        // A band of zeros leaves begin at numColumns and end at 0. This sets both to 0, so the
        // band is stored without columns.
        begin = std::min(begin, end);
        mBands.push_back({begin, end - begin, mElements.size()});
        mElements.insert(mElements.end(), dense.begin() + begin * kBandRows, dense.begin() + end * kBandRows);
    }
}

void BandedMatrix::Multiply(const float* vector, float* product) const {
    int rowsLeft = mNumRows;
    for (const Band& band : mBands) {
        const float* elements = mElements.data() + band.offset;
        Float4 upper = {};
        Float4 lower = {};
        for (int column = band.firstColumn; column < band.firstColumn + band.numColumns; ++column) {
            upper += Load4(elements) * vector[column];
            lower += Load4(elements + kLanes) * vector[column];
            elements += kBandRows;
        }
        // A short last band still yields eight sums. Of 20 rows, 4 are left for the third band:
        // they are copied from here, so nothing is written beyond the end of `product`.
        float lastRows[kBandRows];
        float* rows = rowsLeft >= kBandRows ? product : lastRows;
        Store4(upper, rows);
        Store4(lower, rows + kLanes);
        if (rowsLeft < kBandRows) {
            std::copy_n(lastRows, rowsLeft, product);
            return;
        }
        product += kBandRows;
        rowsLeft -= kBandRows;
    }
}

float BandedMatrix::MultiplyRow(int row, const float* vector) const {
    const Band& band = mBands[row / kBandRows];
    float sum = 0;
    for (int i = 0; i < band.numColumns; ++i) {
        // Row 10 is lane 2 of band 1, so its elements lie eight apart, starting at band.offset +
        // 2.
        sum += mElements[band.offset + i * kBandRows + row % kBandRows] * vector[band.firstColumn + i];
    }
    return sum;
}

}  // namespace kaldi
