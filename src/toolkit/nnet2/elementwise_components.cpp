/*
 * Implements the width-preserving components: each Propagate hands the whole matrix to a row or
 * element helper, and each Fields lists the record's tokens in the order they are stored.
 * Propagate changes no member, so several threads can share a component; the random ones draw from
 * a generator that belongs to the thread.
 */
#include "toolkit/nnet2/elementwise_components.h"

#include <cmath>
#include <random>

#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/archive.h"

namespace kaldi::nnet2 {
namespace {

BaseFloat RandomFraction() {
    // Each thread starts its own generator from the same default seed, so no lock is needed and
    // every thread draws the same sequence.
    thread_local std::minstd_rand generator;  // NOLINT(cert-msc51-cpp): repeatable, like the other streams.
    return std::uniform_real_distribution<BaseFloat>()(generator);
}

}  // namespace

void NonlinearComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    archive.Field("<ValueSum>", mValueSum);
    archive.Field("<DerivSum>", mDerivSum);
    archive.Field("<Count>", mCount);
}

void SigmoidComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Sigmoid(in, out);
}

void TanhComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Tanh(in, out);
}

void RectifiedLinearComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Rectify(in, out);
}

void SoftHingeComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    // Beyond 10 the exact result exceeds x by less than 0.00005, and for large x the exponential
    // would overflow to infinity.
    constexpr BaseFloat kLinearAbove = 10;
    // log1p keeps small results: at x = -20 the exponential is about 2e-9, which would vanish if
    // it were added to 1 in single precision.
    MapElements(in, out, [](BaseFloat x) { return x > kLinearAbove ? x : std::log1p(std::exp(x)); });
}

void SoftmaxComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Softmax(in, out);
}

void LogSoftmaxComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    // The floor is passed as a logarithm because the outputs are logarithms themselves.
    LogSoftmax(in, std::log(kProbabilityFloor), out);
}

void NormalizeComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Normalize(in, 1, out);
}

void ScaleComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Scale(in, mScale, out);
}

void ScaleComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    archive.Field("<Scale>", mScale);
}

void PowerComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    // Without the absolute value, a negative input with a fractional power would give NaN; here -4
    // with power 0.5 gives 2.
    MapElements(in, out, [this](BaseFloat x) { return std::pow(std::fabs(x), mPower); });
}

void PowerComponent::Fields(Archive& archive) {
    archive.Field("<InputDim>", mDim);
    archive.Field("<OutputDim>", mOutputDim);
    archive.Field("<Power>", mPower);
}

bool DropoutComponent::IsConsistent() const {
    // A proportion of 1 would make the divisor in Propagate zero. NaN fails both comparisons.
    return mProportion >= 0 && mProportion < 1;
}

void DropoutComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    // Chosen so that the expected factor is 1: a proportion of 0.2 and a scale of 0.5 give 0.9 /
    // 0.8 = 1.125, and 0.2 * 0.5 + 0.8 * 1.125 = 1.
    const BaseFloat otherScale = (1 - mProportion * mScale) / (1 - mProportion);
    MapElements(in, out, [&](BaseFloat x) { return x * (RandomFraction() < mProportion ? mScale : otherScale); });
}

void DropoutComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    archive.Field("<DropoutScale>", mScale);
    archive.Field("<DropoutProportion>", mProportion);
}

void AdditiveNoiseComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    MapElements(in, out, [this](BaseFloat x) { return x + mAmplitude * RandomFraction(); });
}

void AdditiveNoiseComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    archive.Field("<Stddev>", mAmplitude);
}

void FixedScaleComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    ScaleAndOffset(in, mScales, Vector<BaseFloat>(), out);
}

void FixedScaleComponent::Fields(Archive& archive) {
    archive.Field("<Scales>", mScales);
}

void FixedBiasComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    ScaleAndOffset(in, Vector<BaseFloat>(), mBias, out);
}

void FixedBiasComponent::Fields(Archive& archive) {
    archive.Field("<Bias>", mBias);
}

bool PermuteComponent::IsConsistent() const {
    // Propagate relies on this: a repeated destination would leave another output column
    // unwritten, and one out of range would write outside the row.
    return IsPermutation(mDestinations);
}

void PermuteComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    ForEachRow(in, out, [this](const BaseFloat* x, BaseFloat* y) {
        for (const int32 destination : mDestinations) {
            y[destination] = *x++;
        }
    });
}

void PermuteComponent::Fields(Archive& archive) {
    archive.Field("<Reorder>", mDestinations);
}

}  // namespace kaldi::nnet2
