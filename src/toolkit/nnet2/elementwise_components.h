/*
 * Declares transforms that treat each row by itself, in two groups: those that store their width
 * as a number and those whose width is the length of a parameter vector. An object made by default
 * has width 0 and becomes usable once Component::Read has filled it through Fields. After that
 * Propagate only reads the members.
 */
#pragma once

#include "toolkit/nnet2/component.h"

// The components whose output is as wide as their input.
namespace kaldi::nnet2 {

// One that stores that width.
class SameDimComponent : public RowComponent {
public:
    int32 InputDim() const override { return mDim; }
    int32 OutputDim() const override { return mDim; }

protected:
    // Zero until Fields reads it or a constructor sets it. Component::Check sees it through both
    // dimensions.
    int32 mDim = 0;
};

// A function without parameters. Its record holds statistics from training, which are kept to be written again.
class NonlinearComponent : public SameDimComponent {
public:
    const Vector<double>& ValueSum() const { return mValueSum; }
    const Vector<double>& DerivSum() const { return mDerivSum; }

private:
    // Not overridden by the types below, so their records differ in the type name alone.
    void Fields(Archive& archive) override;

    // No Propagate in this family reads the statistics, so they have no effect on the scores.
    Vector<double> mValueSum;
    Vector<double> mDerivSum;
    double mCount = 0;
};

// Maps x to 1 / (1 + e^-x), so 0 becomes 0.5.
class SigmoidComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "SigmoidComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Maps each value to its hyperbolic tangent, which lies between -1 and 1.
class TanhComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "TanhComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Replaces negative values with 0 and keeps the others.
class RectifiedLinearComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "RectifiedLinearComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// ln(1 + e^x).
class SoftHingeComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "SoftHingeComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Turns each row into probabilities that sum to 1. NnetComputer puts a LogSoftmaxComponent in its
// place when it is the network's last step.
class SoftmaxComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "SoftmaxComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Gives the logarithm of a softmax directly, so that no separate pass has to take logarithms
// afterwards.
class LogSoftmaxComponent : public NonlinearComponent {
public:
    // The argument is for NnetComputer, which makes one without a record; the default lets ReadNew
    // make one to be filled by Read.
    explicit LogSoftmaxComponent(int32 dim = 0) { mDim = dim; }

    std::string_view Type() const override { return "LogSoftmaxComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Scales a row to a root mean square of 1.
class NormalizeComponent : public NonlinearComponent {
public:
    std::string_view Type() const override { return "NormalizeComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;
};

// Multiplies all values by a single factor.
class ScaleComponent : public SameDimComponent {
public:
    std::string_view Type() const override { return "ScaleComponent"; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    BaseFloat mScale = 0;
};

// |x|^power.
class PowerComponent : public SameDimComponent {
public:
    std::string_view Type() const override { return "PowerComponent"; }
    // The record stores two widths, but the function works element by element, so they have to
    // agree.
    bool IsConsistent() const override { return mOutputDim == mDim; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    int32 mOutputDim = 0;
    BaseFloat mPower = 0;
};

// Scales a random share of the values, and the others so that the mean stays. It does so when decoding too.
class DropoutComponent : public SameDimComponent {
public:
    std::string_view Type() const override { return "DropoutComponent"; }
    bool IsConsistent() const override;
    // This keeps NnetComputer from reusing rows of an earlier batch in the stage that holds the
    // component.
    bool IsDeterministic() const override { return false; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    // The factor for the values picked at random. Propagate derives the factor for the others from
    // it.
    BaseFloat mScale = 0;
    // The chance of being picked, drawn anew for each value. It must be at least 0 and below 1.
    BaseFloat mProportion = 0;
};

// Adds uniform noise. It does so when decoding too.
class AdditiveNoiseComponent : public SameDimComponent {
public:
    std::string_view Type() const override { return "AdditiveNoiseComponent"; }
    bool IsDeterministic() const override { return false; }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    // Multiplies a random fraction between 0 and 1, drawn for each value, to give what is added.
    BaseFloat mAmplitude = 0;
};

// Multiplies each column by a factor of its own.
class FixedScaleComponent : public RowComponent {
public:
    std::string_view Type() const override { return "FixedScaleComponent"; }
    int32 InputDim() const override { return mScales.Dim(); }
    int32 OutputDim() const override { return mScales.Dim(); }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

    const Vector<BaseFloat>& Scales() const { return mScales; }

private:
    void Fields(Archive& archive) override;

    // One factor for each column. Its length is the width, so the record needs no dimension.
    Vector<BaseFloat> mScales;
};

// Adds to each column an offset of its own, with the width again taken from the vector's length.
class FixedBiasComponent : public RowComponent {
public:
    std::string_view Type() const override { return "FixedBiasComponent"; }
    int32 InputDim() const override { return mBias.Dim(); }
    int32 OutputDim() const override { return mBias.Dim(); }
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    Vector<BaseFloat> mBias;
};

// Moves the columns to other positions, in the same way for each row.
class PermuteComponent : public RowComponent {
public:
    std::string_view Type() const override { return "PermuteComponent"; }
    int32 InputDim() const override { return static_cast<int32>(mDestinations.size()); }
    int32 OutputDim() const override { return InputDim(); }
    bool IsConsistent() const override;
    void Propagate(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out) const override;

private:
    void Fields(Archive& archive) override;

    // Entry i is the output column that input column i goes to, not the column it is taken from:
    // {2, 0, 1} turns (a, b, c) into (b, c, a).
    std::vector<int32> mDestinations;
};

}  // namespace kaldi::nnet2
