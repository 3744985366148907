/*
 * Low-passes a stream, downsamples it by four and measures how well each window matches the signal
 * at 75 later positions. Samples enter mInput, Downsample filters them into mSignal and adds to
 * the running sums behind Variance, and TakeFrame reads one window with its lags and advances by
 * kShift. A frame holds inner products and energy products apart, so Nccf can normalise the same
 * frame under different ballasts.
 */
#include "toolkit/feat/pitch_correlation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "toolkit/feat/feature_options.h"
#include "toolkit/feat/float4.h"

namespace kaldi {
namespace {

constexpr int kDecimation = kSampleRate / kPitchSampleRate;
constexpr double kLowPassHz = 1000;
// The filter falls to 0 at 8 samples from its centre, so 7 taps before the centre and 8 after it
// hold all of it.
constexpr int kTapsBeforeCenter = 7;

constexpr int kShift = kPitchSampleRate / 1000 * kFrameShiftMs;
constexpr int kWindow = kPitchSampleRate / 1000 * kFrameLengthMs;
constexpr int kSpan = kWindow + kFirstLag + kNumLags - 1;  // the window at all its lags
constexpr double kBallastFactor = 7000;

// The sums for this many lags stay in registers.
constexpr int kLagsPerPass = 10 * kLanes;
// 75 lags round up to 80, which is two passes of 40. The surplus products are dropped when
// kNumLags of them are copied out.
constexpr int kPaddedLags = (kNumLags + kLagsPerPass - 1) / kLagsPerPass * kLagsPerPass;

using Span = std::array<float, kWindow + kFirstLag + kPaddedLags>;

void ComputeInnerProducts(const Span& span, LagVector* products) {
    float padded[kPaddedLags];
    for (int firstLag = 0; firstLag < kPaddedLags; firstLag += kLagsPerPass) {
        Float4 sums[kLagsPerPass / kLanes] = {};
        for (int i = 0; i < kWindow; ++i) {
            for (int v = 0; v < kLagsPerPass / kLanes; ++v) {
                sums[v] += span[i] * Load4(&span[i + kFirstLag + firstLag + v * kLanes]);
            }
        }
        for (int v = 0; v < kLagsPerPass / kLanes; ++v) {
            Store4(sums[v], &padded[firstLag + v * kLanes]);
        }
    }
    std::copy_n(padded, kNumLags, products->begin());
}

// The running sums are doubles because a quiet window may follow a loud one.
void ComputeEnergyProducts(const Span& span, LagVector* products) {
    // Entry i is the energy of the first i samples, so the difference of two entries is a window's
    // energy at any lag.
    double energyBefore[kSpan + 1];
    energyBefore[0] = 0;
    for (int i = 0; i < kSpan; ++i) {
        energyBefore[i + 1] = energyBefore[i] + static_cast<double>(span[i]) * span[i];
    }
    const auto energyAt = [&](int lag) { return static_cast<float>(energyBefore[lag + kWindow] - energyBefore[lag]); };
    for (int i = 0; i < kNumLags; ++i) {
        (*products)[i] = energyAt(0) * energyAt(kFirstLag + i);
    }
}

}  // namespace

double WindowedSinc(double seconds, double cutoffHz, int numZeros) {
    const double phase = 2 * M_PI * cutoffHz * seconds;
    // The Hann window reaches 0 here; further out its cosine would rise again.
    if (std::abs(phase) >= M_PI * numZeros) {
        return 0;
    }
    const double sinc = phase == 0 ? 1 : std::sin(phase) / phase;
    return 2 * cutoffHz * sinc * (0.5 + 0.5 * std::cos(phase / numZeros));
}

LagVector FrameCorrelation::Nccf(float ballast) const {
    LagVector nccf;
    for (int i = 0; i < kNumLags; ++i) {
        // Where there is no energy the inner product is 0 as well.
        const float energy = energyProducts[i] + ballast + std::numeric_limits<float>::min();
        nccf[i] = innerProducts[i] / std::sqrt(energy);
    }
    return nccf;
}

float FrameCorrelation::MeanEnergyProduct() const {
    return static_cast<float>(std::accumulate(energyProducts.begin(), energyProducts.end(), 0.0) / kNumLags);
}

PitchCorrelator::PitchCorrelator() {
    for (int tap = 0; tap < kTaps; ++tap) {
        const double seconds = static_cast<double>(tap - kTapsBeforeCenter) / kSampleRate;
        mFilter[tap] = static_cast<float>(WindowedSinc(seconds, kLowPassHz, 1) / kSampleRate);
    }
    // These zeros centre output m on sample 4m and give the first output a full set of taps.
    std::fill_n(mInput.Append(kTapsBeforeCenter), kTapsBeforeCenter, 0.0f);
}

void PitchCorrelator::AcceptWaveform(const float* samples, size_t count) {
    std::copy_n(samples, count, mInput.Append(count));
    // Without this check 13 inputs would count as one output, because -3 / 4 truncates to 0.
    if (mInput.End() >= kTaps) {
        Downsample((mInput.End() - kTaps) / kDecimation + 1);
    }
}

void PitchCorrelator::InputFinished() {
    const int64_t numSamples = mInput.End() - kTapsBeforeCenter;
    std::fill_n(mInput.Append(kTaps), kTaps, 0.0f);
    // Rounds up: 10 samples give outputs at samples 0, 4 and 8. The zeros just appended supply the
    // taps that reach past the end.
    Downsample((numSamples + kDecimation - 1) / kDecimation);
    mFinished = true;
}

void PitchCorrelator::Downsample(int64_t end) {
    // Positions count from the start of the stream, so end is the total number of outputs wanted
    // and count is the new ones among them.
    const int64_t count = end - mSignal.End();
    const float* input = &mInput[mInput.Begin()];
    float* output = mSignal.Append(count);
    double sum = mSum;
    double sumOfSquares = mSumOfSquares;
    for (int64_t m = 0; m < count; ++m, input += kDecimation) {
        Float4 products = {};
        for (int tap = 0; tap < kTaps; tap += kLanes) {
            products += Load4(input + tap) * Load4(&mFilter[tap]);
        }
        const float value = SumAcross(products);
        output[m] = value;
        sum += value;
        sumOfSquares += static_cast<double>(value) * value;
    }
    mSum = sum;
    mSumOfSquares = sumOfSquares;
    mInput.DiscardBefore(end * kDecimation);
}

bool PitchCorrelator::HasFrame() const {
    // Before the end of input a frame waits for its longest lag. Afterwards the window is enough,
    // and TakeFrame starts from zeros where the signal has run out.
    return mSignal.End() - mSignal.Begin() >= (mFinished ? kWindow : kSpan);
}

void PitchCorrelator::TakeFrame(FrameCorrelation* frame) {
    Span span = {};
    std::copy_n(&mSignal[mSignal.Begin()], std::min<int64_t>(kSpan, mSignal.End() - mSignal.Begin()), span.begin());
    mSignal.DiscardBefore(mSignal.Begin() + kShift);

    Float4 sums = {};
    for (int i = 0; i < kWindow; i += kLanes) {
        sums += Load4(&span[i]);
    }
    // The mean of the window alone is subtracted from the whole span, so the signal is shifted
    // equally at every lag.
    const float mean = SumAcross(sums) / kWindow;
    for (float& value : span) {
        value -= mean;
    }
    ComputeInnerProducts(span, &frame->innerProducts);
    ComputeEnergyProducts(span, &frame->energyProducts);
}

double PitchCorrelator::Variance() const {
    const auto count = static_cast<double>(mSignal.End());
    const double mean = mSum / count;
    return mSumOfSquares / count - mean * mean;
}

float PitchCorrelator::Ballast(double variance) {
    // Squared because an energy product, to which the ballast is added, multiplies the energies of
    // two windows.
    const double energy = kWindow * variance;
    return static_cast<float>(kBallastFactor * energy * energy);
}

}  // namespace kaldi
