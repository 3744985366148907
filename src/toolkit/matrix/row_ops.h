#pragma once

#include <algorithm>
#include <vector>

#include "toolkit/matrix/matrix.h"

// The arithmetic that nnet2 and nnet3 layers share. Each function makes every row of `out` of the same row of `in`.
// The caller sizes `out`; it does not overlap `in`.
namespace kaldi {

using FloatRows = MatrixBase<BaseFloat>;

// The widest layer that a model may have, and the most frames that it may look back or ahead. They bound the buffers
// that a damaged file can ask for.
constexpr int32 kMaxLayerDim = 1 << 16;
constexpr int32 kMaxContext = 500;

constexpr bool IsOffset(int64 frames) {
    return frames >= -kMaxContext && frames <= kMaxContext;
}

constexpr bool IsLayerDim(int64 dim) {
    return dim > 0 && dim <= kMaxLayerDim;
}

// Whether `dim` is a layer's width and a whole number of `part`s.
constexpr bool IsMultiple(int32 dim, int64 part) {
    return IsLayerDim(dim) && part > 0 && dim % part == 0;
}

// Whether `indexes` holds each of 0 to size - 1 once.
bool IsPermutation(const std::vector<int32>& indexes);

// The sum of group sizes; 0 if one is not positive or the sum is no layer's width.
int32 TotalSize(const std::vector<int32>& sizes);

// Calls function(input row, output row).
template <typename Function>
void ForEachRow(const FloatRows& in, FloatRows* out, Function function) {
    for (int32 row = 0; row < in.NumRows(); ++row) {
        function(in.RowData(row), out->RowData(row));
    }
}

template <typename Function>
void MapElements(const FloatRows& in, FloatRows* out, Function function) {
    ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) { std::transform(x, x + in.NumCols(), y, function); });
}

// linear * x + bias; the bias may be empty.
void Affine(const FloatRows& in, const FloatRows& linear, const VectorBase<BaseFloat>& bias, FloatRows* out);

// x * scales + offsets. One of the two may be empty, and the other shorter than a row: it then repeats.
void ScaleAndOffset(const FloatRows& in, const VectorBase<BaseFloat>& scales, const VectorBase<BaseFloat>& offsets,
                    FloatRows* out);

void Scale(const FloatRows& in, BaseFloat scale, FloatRows* out);
void Rectify(const FloatRows& in, FloatRows* out);
void Sigmoid(const FloatRows& in, FloatRows* out);
void Tanh(const FloatRows& in, FloatRows* out);

// The lowest probability that a network gives.
constexpr BaseFloat kProbabilityFloor = 1e-20f;

// No result is below kProbabilityFloor.
void Softmax(const FloatRows& in, FloatRows* out);
// No result is below `floor`.
void LogSoftmax(const FloatRows& in, BaseFloat floor, FloatRows* out);
// ln max(x, kProbabilityFloor).
void FlooredLog(const FloatRows& in, FloatRows* out);

// Scales each row to the given root mean square. If `out` has one more column, that gets the log of the row's own.
void Normalize(const FloatRows& in, BaseFloat targetRms, FloatRows* out);

// The p-norm of each of the equal runs into which the width of `out` cuts a row.
void GroupPnorm(const FloatRows& in, BaseFloat p, FloatRows* out);

// The sums of consecutive runs of the given sizes.
void SumGroups(const FloatRows& in, const std::vector<int32>& sizes, FloatRows* out);

}  // namespace kaldi
