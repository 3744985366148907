#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/feature_options.h"
#include "frontend/fft_plan.h"

namespace DodazOreduz::Speech::Asr {

// Turns frames of audio into the features of an end-to-end network. One thread at a time.
// Output vectors are resized, so a caller that keeps them causes no allocation after the first frame.
class FeatureExtraction {
public:
    virtual ~FeatureExtraction() = default;

    virtual bool Init(FeatureOptions options) = 0;

    // The features of the first `count` samples; `count` must be the frame length.
    virtual bool Compute(const std::vector<int16_t>& samples, unsigned count, std::vector<float>& features) = 0;

    virtual void Uninit() = 0;

    // Natural logarithms, of no less than the float epsilon.
    virtual void VecLogFloat(const std::vector<float>& in, std::vector<float>& out) const;

    // The spectrum as FftPlan lays it out. False unless the frame's size is a power of two from 512 on.
    bool RealFftFloat(const std::vector<float>& frame, std::vector<float>& spectrum);

    // The power of each bin of such a spectrum.
    bool FftToAmp(const std::vector<float>& spectrum, std::vector<float>& power) const;

    void AmpSqrt(const std::vector<float>& power, std::vector<float>& magnitude) const;

protected:
    FeatureOptions mOptions;

private:
    std::optional<FftPlan> mFft;  // for the size used last
};

}  // namespace DodazOreduz::Speech::Asr
