/*
 * Checks the sizes of a product and passes it to BLAS: to sgemv when a has a single row, and to
 * sgemm otherwise. Sizes are checked and empty results returned before the lock is taken.
 */
#include "toolkit/matrix/blas.h"

#include <cblas.h>

#include <algorithm>
#include <mutex>

#include "toolkit/io/error.h"

namespace kaldi {

void Gemm(const MatrixBase<float>& a, const MatrixBase<float>& b, MatrixTransposeType transposeB, float beta,
          MatrixBase<float>* c) {
    const bool transposed = transposeB == kTrans;
    const int32 depth = transposed ? b.NumCols() : b.NumRows();
    const int32 cols = transposed ? b.NumRows() : b.NumCols();
    if (depth == 0 || a.NumCols() != depth || c->NumRows() != a.NumRows() || c->NumCols() != cols) {
        KALDI_ERROR("Cannot multiply ", a.NumRows(), " x ", a.NumCols(), " by ", depth, " x ", cols, " into ",
                    c->NumRows(), " x ", c->NumCols());
    }
    if (a.NumRows() == 0 || cols == 0) {
        return;
    }
    static std::mutex blasMutex;
    const std::lock_guard lock(blasMutex);
    if (a.NumRows() == 1) {
        // A recurrence multiplies row by row, and sgemm would repack all of b for each.
        if (beta == 0) {
            std::fill_n(c->Data(), cols, 0.0f);  // not every sgemv clears a NaN that was there
        }
        // sgemv multiplies a matrix by a column, so a row times b is computed as b transposed
        // times that row. The flag is therefore turned round: a b that is to be transposed goes in
        // as it is.
        cblas_sgemv(CblasRowMajor, transposed ? CblasNoTrans : CblasTrans, b.NumRows(), b.NumCols(), 1.0f, b.Data(),
                    b.Stride(), a.Data(), 1, beta, c->Data(), 1);
        return;
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, transposed ? CblasTrans : CblasNoTrans, a.NumRows(), cols, depth, 1.0f,
                a.Data(), a.Stride(), b.Data(), b.Stride(), beta, c->Data(), c->Stride());
}

}  // namespace kaldi
