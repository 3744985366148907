#pragma once

#include <cstdint>
#include <memory>

#include "frontend/voice_detector.h"

namespace DodazOreduz::Speech::Asr {

// A buffer is voice when the variance of its samples, which is also its level, reaches a threshold.
class SilenceDetector : public VoiceDetector {
public:
    // Until this has succeeded, everything is voice.
    bool Init(std::shared_ptr<LocalAsrEngineParams> params) override;

    // A null buffer counts as voice and leaves `level` alone.
    bool Detect(const Utils::SampleBuffer* buffer, float& level) override;

    void Release() override {}

    // The population variance, summed in single precision.
    float CalcVariance(const int16_t* samples, int32_t count) const;

private:
    float mThreshold = 0.0f;
};

}  // namespace DodazOreduz::Speech::Asr
