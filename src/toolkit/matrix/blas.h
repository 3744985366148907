#pragma once

#include "toolkit/matrix/matrix.h"

namespace kaldi {

enum MatrixTransposeType { kNoTrans, kTrans };

// c = a * b + beta * c, with b transposed if asked. Sizes that do not fit raise a toolkit error.
//
// This is the library's only way into BLAS, and any thread may take it. The serial OpenBLAS hands out its work
// buffers without a lock, so concurrent calls give wrong products, and its threaded builds would start threads in the
// host. Products therefore take turns under one process-wide mutex.
void Gemm(const MatrixBase<float>& a, const MatrixBase<float>& b, MatrixTransposeType transposeB, float beta,
          MatrixBase<float>* c);

}  // namespace kaldi
