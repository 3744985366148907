#pragma once

#include "toolkit/nnet2/component.h"

namespace kaldi::nnet2 {

// Joins its source rows. Their last columns may be declared constant over time; those then follow only once.
class SpliceComponent : public SplicingComponent {
public:
    std::string_view Type() const override { return "SpliceComponent"; }
    int32 InputDim() const override { return mInputDim; }
    int32 OutputDim() const override { return static_cast<int32>(JoinedDim()); }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, const int32* sources, int32 row, BaseFloat* out) const override;
    bool ReadsOnlySources() const override { return mConstDim == 0; }

    void SetInputDim(int32 dim) { mInputDim = dim; }

private:
    void Fields(Archive& archive) override;
    int64 JoinedDim() const { return int64{mInputDim - mConstDim} * static_cast<int64>(Context().size()) + mConstDim; }

    int32 mInputDim = 0;
    int32 mConstDim = 0;
};

// The elementwise maximum of its source rows.
class SpliceMaxComponent : public SplicingComponent {
public:
    std::string_view Type() const override { return "SpliceMaxComponent"; }
    int32 InputDim() const override { return mDim; }
    int32 OutputDim() const override { return mDim; }
    void Propagate(const MatrixBase<BaseFloat>& in, const int32* sources, int32 row, BaseFloat* out) const override;

private:
    void Fields(Archive& archive) override;

    int32 mDim = 0;
};

}  // namespace kaldi::nnet2
