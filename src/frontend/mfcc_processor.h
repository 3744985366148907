#pragma once

#include <memory>
#include <vector>

#include "frontend/feature_extraction.h"
#include "frontend/mfcc_dct.h"
#include "frontend/mfcc_mel_filterbank.h"
#include "frontend/window_processor.h"

namespace DodazOreduz::Speech::Asr {

// Mel-frequency cepstral coefficients as the end-to-end networks were trained on them: window, magnitude spectrum,
// filterbank, logarithm, DCT. There is no pre-emphasis, dither, energy or liftering, and no state between frames.
class MfccProcessor : public FeatureExtraction {
public:
    bool Init(FeatureOptions options) override;

    // False unless it follows a successful Init.
    bool Compute(const std::vector<int16_t>& samples, unsigned count, std::vector<float>& features) override;

    void Uninit() override;

    // Gives -27 for values below 1e-6.
    void VecLogFloat(const std::vector<float>& in, std::vector<float>& out) const override;

private:
    std::shared_ptr<MfccMelFilterbank> mFilterbank;
    std::shared_ptr<WindowProcessor> mWindow;
    std::shared_ptr<MfccDct> mDct;

    // The stages of a frame pass their results back and forth between these two.
    std::vector<float> mPing;
    std::vector<float> mPong;
};

}  // namespace DodazOreduz::Speech::Asr
