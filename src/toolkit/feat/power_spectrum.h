#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include "toolkit/feat/feature_options.h"
#include "toolkit/feat/float4.h"
#include "toolkit/feat/gaussian_noise.h"

namespace kaldi {

inline constexpr int kFrameShift = kSampleRate / 1000 * kFrameShiftMs;
inline constexpr int kFrameLength = kSampleRate / 1000 * kFrameLengthMs;
inline constexpr int kFftSize = 512;
inline constexpr int kSpectrumBins = kFftSize / 2;

struct FrameSpectrum {
    float energy;                            // before pre-emphasis and window
    std::array<float, kSpectrumBins> power;  // from 0 Hz to just below half the sample rate
};

// Dither, removal of the mean, pre-emphasis, window and Fourier transform. Each vector lane carries one frame, so a
// frame's result does not depend on its neighbours.
class PowerSpectrum {
public:
    using Batch = std::array<FrameSpectrum, kLanes>;

    explicit PowerSpectrum(const FrameExtractionOptions& options);

    // Transforms from 1 to kLanes frames, which start kFrameShift samples apart.
    void Compute(const float* samples, int numFrames, Batch* spectra);

    struct Complex4 {
        Float4 re;
        Float4 im;
    };

private:
    // The real transform is a complex one of half the size, over pairs of samples.
    static constexpr int kPoints = kFftSize / 2;

    void Gather(const float* samples, int numFrames);
    Float4 RemoveMean();
    void EmphasizeAndWindow();
    void Transform();
    void Unpack(Batch* spectra) const;

    GaussianNoise mDither;
    std::array<float, kFrameLength> mWindow;
    std::array<std::complex<float>, kFftSize> mRoots;  // exp(-2 pi i k / kFftSize)
    std::array<uint8_t, kPoints> mDigitReversed;
    std::array<Float4, kFrameLength> mFrames;
    std::array<Complex4, kPoints> mPoints;
};

}  // namespace kaldi
