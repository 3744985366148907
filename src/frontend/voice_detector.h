#pragma once

#include <memory>

#include "utils/sample_buffer.h"

namespace DodazOreduz::Speech::Asr {

class LocalAsrEngineParams;

// Tells voice from silence, one sample buffer at a time. Takes no lock: Init must not run beside Detect.
class VoiceDetector {
public:
    virtual ~VoiceDetector() = default;

    virtual bool Init(std::shared_ptr<LocalAsrEngineParams> params) = 0;

    // True for voice. `level` receives the loudness on which the decision rests.
    virtual bool Detect(const Utils::SampleBuffer* buffer, float& level) = 0;

    virtual void Release() = 0;
};

}  // namespace DodazOreduz::Speech::Asr
