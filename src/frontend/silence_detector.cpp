/*
 * Decides between voice and silence by how far the samples spread around their mean. Init stores
 * the threshold, Detect measures a buffer and compares, and CalcVariance makes two passes: first
 * the mean, then the squared deviations.
 */
#include "frontend/silence_detector.h"

#include "config/local_asr_engine_params.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "SilenceDetector";

}  // namespace

bool SilenceDetector::Init(std::shared_ptr<LocalAsrEngineParams> params) {
    if (!params) {
        ASR_LOGE("param in is null");
        return false;
    }
    mThreshold = static_cast<float>(params->voice_variance_thres_);
    return true;
}

bool SilenceDetector::Detect(const Utils::SampleBuffer* buffer, float& level) {
    if (buffer == nullptr) {
        ASR_LOGI("buff is nullptr");
        return true;
    }
    level = CalcVariance(reinterpret_cast<const int16_t*>(buffer->data.get()),
                         static_cast<int32_t>(buffer->usedSize / sizeof(int16_t)));
    return level >= mThreshold;
}

float SilenceDetector::CalcVariance(const int16_t* samples, int32_t count) const {
    // No samples would mean 0 / 0 below; instead they have level 0, which is silence under any
    // threshold above 0.
    if (samples == nullptr || count == 0) {
        ASR_LOGI("value ptr is nullptr or num is 0");
        return 0.0f;
    }
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        sum += samples[i];
    }
    // Taking off the mean keeps a constant offset from counting: samples 600 and 400 give 10000,
    // just as 100 and -100 do.
    const float mean = sum / static_cast<float>(count);

    float squares = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float deviation = samples[i] - mean;
        squares += deviation * deviation;
    }
    return squares / static_cast<float>(count);
}

}  // namespace DodazOreduz::Speech::Asr
