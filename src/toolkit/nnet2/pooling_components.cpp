/*
 * Reduces groups of values in each row to one value apiece, by maximum, p-norm or sum. The two
 * maximum components share one loop and differ only in the size and stride they give it. Propagate
 * works from the stored fields without checking them, so they have to be filled in and pass
 * IsConsistent first.
 */
#include "toolkit/nnet2/pooling_components.h"

#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/archive.h"

namespace kaldi::nnet2 {
namespace {

// Each pass of the outer loop takes size * stride inputs and gives stride outputs. With size 2 and
// stride 3, x0 to x5 become max(x0, x3), max(x1, x4) and max(x2, x5).
void MaxPool(const FloatRows& in, int32 size, int32 stride, FloatRows* out) {
    ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) {
        for (const BaseFloat* end = y + out->NumCols(); y < end; x += size * stride, y += stride) {
            std::copy_n(x, stride, y);
            for (int32 member = 1; member < size; ++member) {
                std::transform(y, y + stride, x + member * stride, y,
                               [](BaseFloat a, BaseFloat b) { return std::max(a, b); });
            }
        }
    });
}

}  // namespace

bool PoolingComponent::IsConsistent() const {
    return IsMultiple(mInputDim, mOutputDim);
}

void PoolingComponent::Fields(Archive& archive) {
    archive.Field("<InputDim>", mInputDim);
    archive.Field("<OutputDim>", mOutputDim);
}

bool PnormComponent::IsConsistent() const {
    return PoolingComponent::IsConsistent() && mP >= 0;
}

void PnormComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    GroupPnorm(in, mP, out);
}

void PnormComponent::Fields(Archive& archive) {
    PoolingComponent::Fields(archive);
    archive.Field("<P>", mP);
}

void MaxoutComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    MaxPool(in, InputDim() / OutputDim(), 1, out);
}

bool MaxpoolingComponent::IsConsistent() const {
    // The stride has to divide the output width because MaxPool writes whole strides: 4 outputs
    // with stride 3 would write 6 values.
    return PoolingComponent::IsConsistent() && mPoolSize == InputDim() / OutputDim() &&
           IsMultiple(OutputDim(), mPoolStride);
}

void MaxpoolingComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    MaxPool(in, mPoolSize, mPoolStride, out);
}

void MaxpoolingComponent::Fields(Archive& archive) {
    PoolingComponent::Fields(archive);
    archive.Field("<PoolSize>", mPoolSize);
    archive.Field("<PoolStride>", mPoolStride);
}

int32 SumGroupComponent::InputDim() const {
    return TotalSize(mSizes);
}

void SumGroupComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    SumGroups(in, mSizes, out);
}

void SumGroupComponent::Fields(Archive& archive) {
    archive.Field("<Sizes>", mSizes);
    archive.AllowClosingByOpeningToken();
}

}  // namespace kaldi::nnet2
