/*
 * Builds an output row from the input rows listed in `sources`, one for each context offset, by
 * joining them or taking their elementwise maximum. Both components get their offsets through
 * ContextField, which accepts two stored forms. Propagate pairs `sources` with the context by
 * position.
 */
#include "toolkit/nnet2/splice_components.h"

#include <functional>
#include <numeric>

#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/archive.h"

namespace kaldi::nnet2 {

bool SplicingComponent::IsConsistent() const {
    // Only the ends need the range test, since the entries must rise strictly; a repeated offset
    // fails too.
    return !mContext.empty() && IsOffset(mContext.front()) && IsOffset(mContext.back()) &&
           std::adjacent_find(mContext.begin(), mContext.end(), std::greater_equal<int32>()) == mContext.end();
}

void SplicingComponent::ContextField(Archive& archive) {
    int32 left = 0;
    if (!archive.Obsolete("<LeftContext>", left)) {
        archive.Field("<Context>", mContext);
        return;
    }
    int32 right = 0;
    archive.Field("<RightContext>", right);
    mContext.clear();
    // Left 2 and right 1 give the offsets -2, -1, 0, 1. Bad bounds leave the list empty, which
    // IsConsistent refuses.
    if (IsOffset(left) && IsOffset(right) && -left <= right) {
        mContext.resize(left + 1 + right);
        std::iota(mContext.begin(), mContext.end(), -left);
    }
}

bool SpliceComponent::IsConsistent() const {
    return SplicingComponent::IsConsistent() && mConstDim >= 0 && mConstDim < mInputDim && IsLayerDim(JoinedDim());
}

void SpliceComponent::Propagate(const FloatRows& in, const int32* sources, int32 row, BaseFloat* out) const {
    const int32 dim = mInputDim - mConstDim;
    for (size_t entry = 0; entry < Context().size(); ++entry) {
        out = std::copy_n(in.RowData(sources[entry]), dim, out);
    }
    // The constant columns come once, from the row itself: 5 columns, 2 of them constant, and 3
    // offsets give 3 * 3 + 2 = 11 values.
    std::copy_n(in.RowData(row) + dim, mConstDim, out);
}

void SpliceComponent::Fields(Archive& archive) {
    archive.Field("<InputDim>", mInputDim);
    ContextField(archive);
    archive.Field("<ConstComponentDim>", mConstDim);
}

void SpliceMaxComponent::Propagate(const FloatRows& in, const int32* sources, int32 /*row*/, BaseFloat* out) const {
    // Starting from a source row instead of zeros keeps the maximum right when all values are
    // negative.
    std::copy_n(in.RowData(sources[0]), mDim, out);
    for (size_t entry = 1; entry < Context().size(); ++entry) {
        std::transform(out, out + mDim, in.RowData(sources[entry]), out,
                       [](BaseFloat a, BaseFloat b) { return std::max(a, b); });
    }
}

void SpliceMaxComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    ContextField(archive);
}

}  // namespace kaldi::nnet2
