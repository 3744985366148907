#pragma once

#include <cstddef>
#include <iosfwd>
#include <utility>

#include "toolkit/io/types.h"
#include "toolkit/matrix/vector.h"
#include "toolkit/memory/bulk_memory.h"

namespace kaldi {

template <typename Real>
class SubMatrix;

// Rows of values, Stride() apart, that a Matrix or someone else owns. Real is float or double.
// Indexes and ranges are not checked.
template <typename Real>
class MatrixBase {
public:
    int32 NumRows() const { return mRows; }
    int32 NumCols() const { return mCols; }
    int32 Stride() const { return mStride; }

    Real* Data() { return mData; }
    const Real* Data() const { return mData; }
    Real* RowData(int32 row) { return mData + static_cast<ptrdiff_t>(row) * mStride; }
    const Real* RowData(int32 row) const { return mData + static_cast<ptrdiff_t>(row) * mStride; }
    Real& operator()(int32 row, int32 col) { return RowData(row)[col]; }
    Real operator()(int32 row, int32 col) const { return RowData(row)[col]; }

    // Views that share this matrix's values. Those of a const matrix are for reading only.
    SubMatrix<Real> Range(int32 firstRow, int32 rows, int32 firstCol, int32 cols) const {
        return {mData + static_cast<ptrdiff_t>(firstRow) * mStride + firstCol, rows, cols, mStride};
    }
    SubMatrix<Real> RowRange(int32 first, int32 rows) const { return Range(first, rows, 0, mCols); }
    SubMatrix<Real> ColRange(int32 first, int32 cols) const { return Range(0, mRows, first, cols); }

    // `source` has this matrix's size and does not overlap it.
    void CopyFromMat(const MatrixBase& source);

    // With `half`, the binary form takes two bytes an element (io/half.h); nothing in the record says so.
    void Write(std::ostream& os, bool binary, bool half = false) const;

protected:
    MatrixBase() = default;
    MatrixBase(Real* data, int32 rows, int32 cols, int32 stride)
        : mData(data), mRows(rows), mCols(cols), mStride(stride) {}
    MatrixBase(const MatrixBase&) = default;
    MatrixBase& operator=(const MatrixBase&) = default;
    ~MatrixBase() = default;

    Real* mData = nullptr;
    int32 mRows = 0;
    int32 mCols = 0;
    int32 mStride = 0;
};

// A view of values that must outlive it.
template <typename Real>
class SubMatrix : public MatrixBase<Real> {
public:
    SubMatrix(Real* data, int32 rows, int32 cols, int32 stride) : MatrixBase<Real>(data, rows, cols, stride) {}
};

enum MatrixResizeType { kSetZero, kUndefined };

// Owns its rows, which follow one another without a gap.
template <typename Real>
class Matrix : public MatrixBase<Real> {
public:
    Matrix() = default;
    Matrix(int32 rows, int32 cols) { Resize(rows, cols); }
    explicit Matrix(const MatrixBase<Real>& other) : Matrix(other.NumRows(), other.NumCols()) {
        this->CopyFromMat(other);
    }
    Matrix(const Matrix& other) : Matrix(static_cast<const MatrixBase<Real>&>(other)) {}
    Matrix(Matrix&& other) noexcept { Swap(&other); }
    Matrix& operator=(Matrix other) noexcept {
        Swap(&other);
        return *this;
    }

    // Allocates only beyond the largest size so far, so a matrix can serve as a reused buffer.
    // With kUndefined and the same number of columns, the rows that remain keep their values.
    void Resize(int32 rows, int32 cols, MatrixResizeType type = kSetZero);

    // For a matrix that serves as a queue of rows. The new rows, which are returned, have undefined values.
    SubMatrix<Real> AppendRows(int32 count);
    void DropFirstRows(int32 count);

    void Swap(Matrix* other) noexcept;

    // Reads a record of either width or a compressed one, or with `add` adds it. `half` must be what the writer was
    // given. Raises a toolkit error on failure.
    void Read(std::istream& is, bool binary, bool add = false, bool half = false);

private:
    BulkVector<Real> mStorage;
};

}  // namespace kaldi
