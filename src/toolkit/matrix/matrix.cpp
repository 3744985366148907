/*
 * Copies matrices row by row and manages the storage of those that own their rows. Resize sets the
 * pointer and sizes that the base class reads, and AppendRows builds on it. Either may move the
 * storage, so views taken earlier must not be used afterwards.
 */
#include "toolkit/matrix/matrix.h"

#include <algorithm>

#include "toolkit/io/error.h"

namespace kaldi {

template <typename Real>
void MatrixBase<Real>::CopyFromMat(const MatrixBase& source) {
    for (int32 row = 0; row < mRows; ++row) {
        std::copy_n(source.RowData(row), mCols, RowData(row));
    }
}

template <typename Real>
void Matrix<Real>::Resize(int32 rows, int32 cols, MatrixResizeType type) {
    if (rows < 0 || cols < 0) {
        KALDI_ERROR("Invalid matrix size ", rows, " x ", cols);
    }
    const size_t size = static_cast<size_t>(rows) * cols;
    if (type == kSetZero) {
        mStorage.assign(size, 0);
    } else if (size > mStorage.size()) {
        mStorage.resize(size);
    }
    this->mData = mStorage.data();
    this->mRows = rows;
    this->mCols = cols;
    this->mStride = cols;
}

template <typename Real>
SubMatrix<Real> Matrix<Real>::AppendRows(int32 count) {
    Resize(this->mRows + count, this->mCols, kUndefined);
    // Resize has already counted the new rows in mRows: two rows added to three start at 5 - 2 =
    // 3.
    return this->RowRange(this->mRows - count, count);
}

template <typename Real>
void Matrix<Real>::DropFirstRows(int32 count) {
    if (count > 0) {
        // The ranges may overlap, which a forward copy allows because the target lies before the
        // source.
        std::copy(this->RowData(count), this->RowData(this->mRows), this->mData);
        this->mRows -= count;
    }
}

template <typename Real>
void Matrix<Real>::Swap(Matrix* other) noexcept {
    mStorage.swap(other->mStorage);
    std::swap(this->mData, other->mData);
    std::swap(this->mRows, other->mRows);
    std::swap(this->mCols, other->mCols);
    std::swap(this->mStride, other->mStride);
}

template class MatrixBase<float>;
template class MatrixBase<double>;
template class Matrix<float>;
template class Matrix<double>;

}  // namespace kaldi
