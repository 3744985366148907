/*
 * Estimates a word's level and its signal-to-noise ratio from raw samples and frame limits.
 * SnrCalc checks the frames, turns them into a sample range, measures the background in front of
 * it and then the word. Energies stay plain mean squares until they are converted to decibels at
 * the end. The background search may run on into the word, because the audio before it can be all
 * zeros.
 */
#include "frontend/snr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "QZT Snr";

constexpr uint64_t kFrameSamples = 160;
constexpr uint32_t kMaxBackgroundSamples = 3200;
constexpr uint32_t kShortWindowSamples = 400;
constexpr uint32_t kOnsetSamples = 3;  // so many non-zero samples in a row end digital silence
constexpr double kMinSpeechEnergy = 1e-6;
constexpr float kDefaultSnr = 4.0f;
constexpr float kNoValue = -std::numeric_limits<float>::infinity();

// The word's samples.
struct SpeechInfo {
    uint32_t first = 0;
    uint32_t length = 0;
};

// The audio before the word.
struct NoiseBufferInfo {
    const int16_t* samples;
    uint32_t available;  // from `samples` to the end of the utterance
    uint32_t speechLen;
    uint32_t backgdMaxLen;
};

bool SnrParamsCheck(const SnrInfo& info) {
    // Frame 0 has no audio before it to compare with. The sample arithmetic further down relies on
    // this: at least 160 samples precede the word, and its end is above 0.
    if (info.startFrame == 0 || info.endFrame <= info.startFrame || info.bufLen == 0) {
        ASR_LOGE("param in error");
        return false;
    }
    return true;
}

// The mean square of at least one sample.
float CalEnergy(const int16_t* samples, uint32_t count) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        // The largest square, of -32768, is 1073741824 and fits 32 bits.
        sum += static_cast<float>(int32_t{samples[i]} * samples[i]);
    }
    return static_cast<float>(static_cast<double>(sum) / count);
}

bool GetSpeech(const SnrInfo& info, SpeechInfo& speech) {
    const uint64_t first = info.startFrame * kFrameSamples;
    uint64_t last = info.endFrame * kFrameSamples - 1;
    // Frames 10 to 20 mean samples 1600 to 3199; an utterance of 3000 samples moves the last one
    // to 2999 and leaves 1400.
    if (last >= info.bufLen) {
        ASR_LOGI("end frame id: %{public}u more than bufLen", static_cast<unsigned>(last));
        last = info.bufLen - 1;
    }
    if (first > last) {
        ASR_LOGE("speech length is less than 0");
        return false;
    }
    speech = {static_cast<uint32_t>(first), static_cast<uint32_t>(last - first + 1)};
    return true;
}

// Skips leading digital silence, if need be into the word, and then measures a short window only.
bool CalNoiceEnergy(const NoiseBufferInfo& noise, float& energy) {
    const int16_t* samples = noise.samples;
    // Cannot wrap, since the background has at least 160 samples. It also keeps `i + 2` inside the
    // background and the word.
    const uint32_t searchLimit = noise.backgdMaxLen + noise.speechLen - kOnsetSamples;
    for (uint32_t i = 0; i < searchLimit; ++i) {
        if (samples[i] != 0 && samples[i + 1] != 0 && samples[i + 2] != 0) {
            // With sound from the first sample on, the whole background counts. After leading
            // zeros it is at most 400 samples, and these may reach into the word: from 3100 in a
            // background of 3200, up to 300 of them do.
            const uint32_t window = i == 0 ? noise.backgdMaxLen : std::min(noise.backgdMaxLen, kShortWindowSamples);
            energy = CalEnergy(samples + i, std::min(window, noise.available - i));
            return true;
        }
    }
    energy = kNoValue;
    return false;
}

// The energy of the background before the speech.
bool GetSpeechEnergy(const SnrInfo& info, const SpeechInfo& speech, const int16_t* samples, float& noiseEnergy) {
    // A word at sample 8000 is compared with samples 4800 to 7999, one at 1600 with all 1600
    // before it.
    const uint32_t background = std::min(speech.first, kMaxBackgroundSamples);
    const uint32_t start = speech.first - background;
    const bool found = CalNoiceEnergy({samples + start, info.bufLen - start, speech.length, background}, noiseEnergy);
    ASR_LOGI("noise energy is %{public}lf, noise len is %{public}u, %{public}d", noiseEnergy, speech.first, found);
    return found;
}

float Decibels(float ratio) {
    return 10.0f * std::log10(ratio);
}

}  // namespace

bool Snr::SnrCalc(const int16_t* samples, SnrInfo& info) const {
    SpeechInfo speech;
    if (samples == nullptr || !SnrParamsCheck(info) || !GetSpeech(info, speech)) {
        return false;
    }
    float noise = 0.0f;
    if (!GetSpeechEnergy(info, speech, samples, noise)) {
        info.snr = kNoValue;
        ASR_LOGE("no valid noise and voice");
        return false;
    }
    const float energy = CalEnergy(samples + speech.first, speech.length);
    if (energy < kMinSpeechEnergy) {
        info.snr = kNoValue;
        ASR_LOGE("no valid voice");
        return false;
    }

    info.energy = Decibels(energy);
    // Returns before the subtraction below could hand the logarithm a zero or negative ratio.
    if (noise >= energy) {
        info.snr = kDefaultSnr;
        ASR_LOGI("the noise is too large, use default SNR is %{public}f, exit", info.snr);
        return true;
    }
    // The word's energy includes the background, so that is taken off first: 1100 over 100 gives a
    // ratio of 10, which is 10 dB. `noise` is above 0, as its window holds the three non-zero
    // samples that ended the search.
    info.snr = Decibels((energy - noise) / noise);
    ASR_LOGI("energyValue is %{public}f, SNR is %{public}f, exit", info.energy, info.snr);
    return true;
}

}  // namespace DodazOreduz::Speech::Utils
