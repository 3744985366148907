#pragma once

#include <cstdint>

namespace DodazOreduz::Speech::Utils {

// Where a word lies in an utterance, in frames of 160 samples, and what Snr found out about it.
struct SnrInfo {
    uint32_t bufLen = 0;  // samples of the utterance
    uint32_t startFrame = 0;
    uint32_t endFrame = 0;  // the first frame after the word
    float energy = 0.0f;    // dB
    float snr = 0.0f;       // dB
};

// Measures how loud a word is, and how far it stands above the 200 ms before it.
class Snr {
public:
    // True when `energy` and `snr` were written; a word no louder than its background gets 4 dB.
    // When the word or its background is digital silence, `snr` is minus infinity and the result false.
    // A word that starts at frame 0 or outside the utterance is refused and `info` left alone.
    bool SnrCalc(const int16_t* samples, SnrInfo& info) const;
};

}  // namespace DodazOreduz::Speech::Utils
