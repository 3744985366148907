#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/feat/sliding_buffer.h"

namespace kaldi {

// Pitch is measured on the signal at this rate. Lags count its samples.
inline constexpr int kPitchSampleRate = 4000;
inline constexpr int kFirstLag = 8;
inline constexpr int kNumLags = 75;

using LagVector = std::array<float, kNumLags>;

// A low-pass filter: a sinc with the given number of zeros on each side, under a Hann window.
double WindowedSinc(double seconds, double cutoffHz, int numZeros);

// How much a frame resembles the signal that follows it by each lag.
struct FrameCorrelation {
    LagVector innerProducts;
    LagVector energyProducts;

    // The normalised cross-correlation. Ballast draws it towards 0 where the signal is quiet.
    LagVector Nccf(float ballast) const;

    float MeanEnergyProduct() const;
};

// Downsamples a stream and correlates its frames.
class PitchCorrelator {
public:
    PitchCorrelator();

    void AcceptWaveform(const float* samples, size_t count);
    void InputFinished();

    bool HasFrame() const;
    void TakeFrame(FrameCorrelation* frame);

    // Of the whole downsampled signal so far, which must not be empty.
    double Variance() const;

    // The ballast that suits a signal of this variance.
    static float Ballast(double variance);

private:
    static constexpr int kTaps = 16;

    void Downsample(int64_t end);

    std::array<float, kTaps> mFilter;
    SlidingBuffer<float> mInput;   // begins with zeros, so that output m is made of the inputs from 4m on
    SlidingBuffer<float> mSignal;  // from the start of the next frame
    double mSum = 0;
    double mSumOfSquares = 0;
    bool mFinished = false;
};

}  // namespace kaldi
