#include "toolkit/matrix/row_ops.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "toolkit/matrix/blas.h"
#include "toolkit/matrix/fast_exp.h"

namespace kaldi {
namespace {

// Gives `floor` for a NaN.
float AtLeast(float value, float floor) {
    return value > floor ? value : floor;
}

// Combines map(x[i]) over all i. The compiler may not reorder float arithmetic, so the lanes are spelled out.
template <typename Map, typename Combine>
float Reduce(const float* x, int32 dim, float neutral, Map map, Combine combine) {
    constexpr int32 kLanes = 32;
    std::array<float, kLanes> lanes;
    lanes.fill(neutral);
    for (int32 first = 0; first < dim; first += kLanes) {
        const int32 count = std::min(kLanes, dim - first);
        for (int32 lane = 0; lane < count; ++lane) {
            lanes[lane] = combine(map(x[first + lane]), lanes[lane]);
        }
    }
    return std::accumulate(lanes.begin(), lanes.begin() + std::min(kLanes, dim), neutral, combine);
}

template <typename Map>
float Sum(const float* x, int32 dim, Map map) {
    return Reduce(x, dim, 0, map, std::plus<float>());
}

float SumOfSquares(const float* x, int32 dim) {
    return Sum(x, dim, [](float value) { return value * value; });
}

float LogSumExp(const float* x, int32 dim) {
    const float highest = Reduce(
        x, dim, std::numeric_limits<float>::lowest(), [](float value) { return value; },
        [](float a, float b) { return AtLeast(a, b); });
    return highest + std::log(Sum(x, dim, [highest](float value) { return FastExp(value - highest); }));
}

float Pnorm(const float* x, int32 dim, float p) {
    if (p == 2) {
        return std::sqrt(std::inner_product(x, x + dim, x, 0.0f));
    }
    if (p == 0) {
        return static_cast<float>(dim - std::count(x, x + dim, 0.0f));
    }
    const float highest =
        std::fabs(*std::max_element(x, x + dim, [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    if (highest == 0 || std::isinf(p)) {
        return highest;
    }
    // Relative to the highest magnitude, no power overflows.
    return highest * std::pow(Sum(x, dim, [=](float value) { return std::pow(std::fabs(value) / highest, p); }), 1 / p);
}

}  // namespace

bool IsPermutation(const std::vector<int32>& indexes) {
    std::vector<bool> seen(indexes.size());
    for (const int32 index : indexes) {
        if (static_cast<size_t>(index) >= seen.size() || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}

int32 TotalSize(const std::vector<int32>& sizes) {
    const int64 total = std::accumulate(sizes.begin(), sizes.end(), int64{0});
    return std::all_of(sizes.begin(), sizes.end(), IsLayerDim) && IsLayerDim(total) ? static_cast<int32>(total) : 0;
}

void Affine(const FloatRows& in, const FloatRows& linear, const VectorBase<BaseFloat>& bias, FloatRows* out) {
    for (int32 row = 0; row < out->NumRows(); ++row) {
        std::copy(bias.begin(), bias.end(), out->RowData(row));
    }
    Gemm(in, linear, kTrans, bias.Dim() > 0 ? 1 : 0, out);
}

void ScaleAndOffset(const FloatRows& in, const VectorBase<BaseFloat>& scales, const VectorBase<BaseFloat>& offsets,
                    FloatRows* out) {
    const int32 period = std::max(scales.Dim(), offsets.Dim());
    ForEachRow(in, out, [&](const float* x, float* y) {
        for (const float* end = x + in.NumCols(); x < end; x += period, y += period) {
            std::transform(scales.begin(), scales.end(), x, y, std::multiplies<float>());
            std::transform(offsets.begin(), offsets.end(), scales.Dim() > 0 ? y : x, y, std::plus<float>());
        }
    });
}

void Scale(const FloatRows& in, BaseFloat scale, FloatRows* out) {
    MapElements(in, out, [scale](float x) { return x * scale; });
}

void Rectify(const FloatRows& in, FloatRows* out) {
    MapElements(in, out, [](float x) { return AtLeast(x, 0); });
}

void Sigmoid(const FloatRows& in, FloatRows* out) {
    MapElements(in, out, [](float x) { return FastSigmoid(x); });
}

void Tanh(const FloatRows& in, FloatRows* out) {
    MapElements(in, out, [](float x) { return FastTanh(x); });
}

void Softmax(const FloatRows& in, FloatRows* out) {
    ForEachRow(in, out, [dim = in.NumCols()](const float* x, float* y) {
        const float total = LogSumExp(x, dim);
        std::transform(x, x + dim, y,
                       [total](float value) { return AtLeast(FastExp(value - total), kProbabilityFloor); });
    });
}

void LogSoftmax(const FloatRows& in, BaseFloat floor, FloatRows* out) {
    ForEachRow(in, out, [dim = in.NumCols(), floor](const float* x, float* y) {
        const float total = LogSumExp(x, dim);
        std::transform(x, x + dim, y, [total, floor](float value) { return AtLeast(value - total, floor); });
    });
}

void FlooredLog(const FloatRows& in, FloatRows* out) {
    MapElements(in, out, [](float x) { return std::log(AtLeast(x, kProbabilityFloor)); });
}

void Normalize(const FloatRows& in, BaseFloat targetRms, FloatRows* out) {
    constexpr float kLeastRelativeSquare = 0x1p-66f;
    const int32 dim = in.NumCols();
    ForEachRow(in, out, [&](const float* x, float* y) {
        const float rms = std::sqrt(AtLeast(SumOfSquares(x, dim) / dim, kLeastRelativeSquare * targetRms * targetRms));
        std::transform(x, x + dim, y, [scale = targetRms / rms](float value) { return value * scale; });
        if (out->NumCols() > dim) {
            y[dim] = std::log(rms);
        }
    });
}

void GroupPnorm(const FloatRows& in, BaseFloat p, FloatRows* out) {
    const int32 size = in.NumCols() / out->NumCols();
    ForEachRow(in, out, [&](const float* x, float* y) {
        for (int32 group = 0; group < out->NumCols(); ++group) {
            y[group] = Pnorm(x + group * size, size, p);
        }
    });
}

void SumGroups(const FloatRows& in, const std::vector<int32>& sizes, FloatRows* out) {
    ForEachRow(in, out, [&sizes](const float* x, float* y) {
        for (const int32 size : sizes) {
            *y++ = std::accumulate(x, x + size, 0.0f);
            x += size;
        }
    });
}

}  // namespace kaldi
