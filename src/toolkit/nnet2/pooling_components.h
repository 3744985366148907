#pragma once

#include "toolkit/nnet2/component.h"

// The components that reduce groups of values to one value each.
namespace kaldi::nnet2 {

// One whose groups are of equal size.
class PoolingComponent : public RowComponent {
public:
    int32 InputDim() const override { return mInputDim; }
    int32 OutputDim() const override { return mOutputDim; }
    bool IsConsistent() const override;

protected:
    void Fields(Archive& archive) override;

private:
    int32 mInputDim = 0;
    int32 mOutputDim = 0;
};

// The p-norm of each run of neighbours.
class PnormComponent : public PoolingComponent {
public:
    std::string_view Type() const override { return "PnormComponent"; }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    BaseFloat mP = 0;
};

// The maximum of each run of neighbours.
class MaxoutComponent : public PoolingComponent {
public:
    std::string_view Type() const override { return "MaxoutComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Sees a row as [pool][size][stride] and takes the maximum over the middle index.
class MaxpoolingComponent : public PoolingComponent {
public:
    std::string_view Type() const override { return "MaxpoolingComponent"; }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    int32 mPoolSize = 0;
    int32 mPoolStride = 0;
};

// The sums of consecutive runs of given sizes.
class SumGroupComponent : public RowComponent {
public:
    std::string_view Type() const override { return "SumGroupComponent"; }
    int32 InputDim() const override;
    int32 OutputDim() const override { return static_cast<int32>(mSizes.size()); }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    std::vector<int32> mSizes;
};

}  // namespace kaldi::nnet2
