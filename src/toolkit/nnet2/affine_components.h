#pragma once

#include "toolkit/nnet2/component.h"

// The components that multiply by a matrix. Fields that only training uses are kept so that they can be written again.
namespace kaldi::nnet2 {

// A component with a matrix and a bias for each of its rows.
class WeightedComponent : public RowComponent {
public:
    const Matrix<BaseFloat>& LinearParams() const { return mLinear; }
    Matrix<BaseFloat>& LinearParams() { return mLinear; }
    const Vector<BaseFloat>& BiasParams() const { return mBias; }
    Vector<BaseFloat>& BiasParams() { return mBias; }

    bool IsConsistent() const override;

protected:
    void WeightFields(Archive& archive, std::string_view matrixToken = "<LinearParams>");

private:
    Matrix<BaseFloat> mLinear;
    Vector<BaseFloat> mBias;
};

// linear * x + bias.
class AffineTransform : public WeightedComponent {
public:
    int32 InputDim() const override { return LinearParams().NumCols(); }
    int32 OutputDim() const override { return LinearParams().NumRows(); }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

    // Takes the parameters that do the work of `first` and then `second`. Either may be this component.
    void SetToComposition(const AffineTransform& first, const AffineTransform& second);
};

class FixedAffineComponent : public AffineTransform {
public:
    std::string_view Type() const override { return "FixedAffineComponent"; }

private:
    void Fields(Archive& archive) override { WeightFields(archive); }
};

class AffineComponent : public AffineTransform {
public:
    std::string_view Type() const override { return "AffineComponent"; }

protected:
    void TrainedWeightFields(Archive& archive);

private:
    void Fields(Archive& archive) override;

    BaseFloat mLearningRate = 0;
    bool mIsGradient = false;
};

class AffineComponentPreconditioned : public AffineComponent {
public:
    std::string_view Type() const override { return "AffineComponentPreconditioned"; }

private:
    void Fields(Archive& archive) override;

    BaseFloat mAlpha = 0;
    BaseFloat mMaxChange = 0;
};

class AffineComponentPreconditionedOnline : public AffineComponent {
public:
    std::string_view Type() const override { return "AffineComponentPreconditionedOnline"; }

private:
    void Fields(Archive& archive) override;

    int32 mRankIn = 0;
    int32 mRankOut = 0;
    int32 mUpdatePeriod = 1;
    BaseFloat mNumSamplesHistory = 0;
    BaseFloat mAlpha = 0;
    BaseFloat mMaxChangePerSample = 0;
};

// Cuts the input and the matrix's rows into equal blocks, and lets block k act on block k.
class BlockAffineComponent : public WeightedComponent {
public:
    std::string_view Type() const override { return "BlockAffineComponent"; }
    int32 InputDim() const override { return LinearParams().NumCols() * mNumBlocks; }
    int32 OutputDim() const override { return LinearParams().NumRows(); }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

protected:
    void Fields(Archive& archive) override;

private:
    BaseFloat mLearningRate = 0;
    int32 mNumBlocks = 0;
};

class BlockAffineComponentPreconditioned : public BlockAffineComponent {
public:
    std::string_view Type() const override { return "BlockAffineComponentPreconditioned"; }

private:
    void Fields(Archive& archive) override;

    BaseFloat mAlpha = 0;
    bool mIsGradient = false;
};

// Slides the filters, which are the matrix's rows, over an input of several bands.
class Convolutional1dComponent : public WeightedComponent {
public:
    std::string_view Type() const override { return "Convolutional1dComponent"; }
    int32 InputDim() const override { return NumBands() * mPatchStride; }
    int32 OutputDim() const override { return NumPatches() * LinearParams().NumRows(); }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;
    int32 NumBands() const { return LinearParams().NumCols() / mPatchDim; }
    int32 NumPatches() const { return 1 + (mPatchStride - mPatchDim) / mPatchStep; }

    BaseFloat mLearningRate = 0;
    int32 mPatchDim = 0;
    int32 mPatchStep = 0;
    int32 mPatchStride = 0;     // the values in a band
    bool mInterleaved = false;  // the bands alternate value by value
    bool mIsGradient = false;
};

class FixedLinearComponent : public RowComponent {
public:
    std::string_view Type() const override { return "FixedLinearComponent"; }
    int32 InputDim() const override { return mLinear.NumCols(); }
    int32 OutputDim() const override { return mLinear.NumRows(); }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    Matrix<BaseFloat> mLinear;
};

// The first coefficients of the cosine transform of each of several equal groups.
class DctComponent : public RowComponent {
public:
    std::string_view Type() const override { return "DctComponent"; }
    int32 InputDim() const override { return mDim; }
    int32 OutputDim() const override { return mDim / mDctDim * mKeepDim; }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;
    void Prepare() override;

    int32 mDim = 0;
    int32 mDctDim = 0;
    int32 mKeepDim = 0;
    bool mInterleaved = false;  // the groups alternate value by value
    Matrix<BaseFloat> mBasis;
};

}  // namespace kaldi::nnet2
