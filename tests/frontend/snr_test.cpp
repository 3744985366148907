/*
 * Checks the signal-to-noise ratio of a word against the audio before it, on signals made of
 * constant stretches. The energy of such a stretch is its value squared, which keeps the expected
 * decibels easy to work out.
 */
#include "frontend/snr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DodazOreduz::Speech::Utils {
namespace {

// Put into both results before each call, so that a field the calculation leaves alone can be told
// from one it sets.
constexpr float kUntouched = 123.0f;

struct Stretch {
    size_t samples;
    int16_t value;
};

// One signal and what SnrInfo must hold after the call. A frame is 160 samples, so start frame 10
// is sample 1600.
struct Case {
    const char* what;
    std::vector<Stretch> audio;
    uint32_t startFrame;
    uint32_t endFrame;
    bool measured;
    float energy;
    float snr;
};

float Db(float ratio) {
    return 10 * std::log10(ratio);
}

TEST(Snr, MeasuresTheWordAgainstTheAudioBeforeIt) {
    // In the first case the word's mean square is (400 * 40000 + 400 * 400) / 1600 = 10100, or
    // 40.04 dB. The noise of 100 is subtracted before dividing, so the ratio is 10000 / 100, or 20
    // dB. In the same way a word of 10000 gives 99. A word that is no louder than the noise gets 4
    // dB, and a silent one gets minus infinity and counts as not measured.
    const Case cases[] = {
        {"noise 100, word 10100", {{1600, 10}, {400, 200}, {400, 20}, {800, 0}}, 10, 20, true, 40.04f, 20},
        {"only 200 ms count as background", {{1600, 9000}, {3200, 10}, {1600, 100}}, 30, 40, true, 40, Db(99)},
        {"the word is cut at the end", {{1600, 10}, {400, 100}}, 10, 20, true, 40, Db(99)},
        {"a short window follows leading zeros",
         {{10, 0}, {400, 10}, {1190, 90}, {1600, 100}},
         10,
         20,
         true,
         40,
         Db(99)},
        {"a quiet word gets 4 dB", {{1600, 200}, {1600, 100}}, 10, 20, true, 40, 4},
        {"the window is cut at the end", {{3160, 0}, {40, 200}}, 10, 20, true, 30, 4},
        {"a silent word", {{1600, 10}, {1600, 0}}, 10, 20, false, kUntouched, -INFINITY},
        {"nothing but silence", {{3200, 0}}, 10, 20, false, kUntouched, -INFINITY},
        {"start frame 0", {{3200, 10}}, 0, 20, false, kUntouched, kUntouched},
        {"no frames", {{3200, 10}}, 10, 10, false, kUntouched, kUntouched},
        {"a word after the audio", {{1600, 10}}, 10, 20, false, kUntouched, kUntouched},
        {"samples beyond 2^32", {{3200, 10}}, 26843545, 26843550, false, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> samples;
        for (const Stretch& stretch : c.audio) {
            samples.insert(samples.end(), stretch.samples, stretch.value);
        }
        // Asks for a block without spare capacity, so that a memory checker can notice a read past
        // the last sample.
        samples.shrink_to_fit();
        SnrInfo info{static_cast<uint32_t>(samples.size()), c.startFrame, c.endFrame, kUntouched, kUntouched};
        EXPECT_EQ(Snr().SnrCalc(samples.data(), info), c.measured);
        EXPECT_NEAR(info.energy, c.energy, 0.005);
        // The comparison for equality is needed for minus infinity, where the difference would be
        // NaN and fail the tolerance check.
        EXPECT_TRUE(info.snr == c.snr || std::fabs(info.snr - c.snr) < 0.005) << info.snr;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
