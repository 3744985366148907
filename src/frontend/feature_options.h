#pragma once

#include <cstdint>
#include <string>

namespace DodazOreduz::Speech::Asr {

inline constexpr char kHanningWindow[] = "hanning";
inline constexpr char kHammingWindow[] = "hanming";  // Callers spell it so.

struct MelBankOptions {
    int32_t filterCount = 40;
    int32_t binCount = 512;  // of the spectrum: half the FFT size
    float sampleRate = 16000.0f;
    float lowFrequency = 0.0f;
    float highFrequency = 8000.0f;
};

struct WindowOptions {
    std::string type = kHanningWindow;
    uint32_t frameLength = 400;
    uint32_t fftSize = 512;
};

struct DctOptions {
    uint32_t inputCount = 40;
    uint32_t outputCount = 10;
};

struct FeatureOptions {
    MelBankOptions melBank;
    WindowOptions window;
    DctOptions dct;
};

}  // namespace DodazOreduz::Speech::Asr
