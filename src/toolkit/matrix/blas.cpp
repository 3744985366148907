#include "toolkit/matrix/blas.h"

#include <cblas.h>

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
    cblas_sgemm(CblasRowMajor, CblasNoTrans, transposed ? CblasTrans : CblasNoTrans, a.NumRows(), cols, depth, 1.0f,
                a.Data(), a.Stride(), b.Data(), b.Stride(), beta, c->Data(), c->Stride());
}

}  // namespace kaldi
