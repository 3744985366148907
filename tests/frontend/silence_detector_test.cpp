/*
 * Checks that the detector takes the variance of a buffer as its level and reports voice once that
 * level reaches the threshold. SquareWave supplies signals whose variance is exactly the square of
 * the amplitude, so levels can be compared without a tolerance.
 */
#include "frontend/silence_detector.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/local_asr_engine_params.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// 160 samples that swing by `amplitude` around `offset`.
Utils::SampleBuffer SquareWave(int amplitude, int offset = 0) {
    const auto samples = std::make_shared<std::vector<int16_t>>();
    for (int i = 0; i < 160; ++i) {
        samples->push_back(static_cast<int16_t>(offset + (i % 2 == 0 ? amplitude : -amplitude)));
    }
    // The buffer's pointer shares ownership of the vector, so the samples outlive this function.
    // 160 samples are 320 bytes, all of them used.
    return {{samples, reinterpret_cast<unsigned char*>(samples->data())}, 320, 320};
}

TEST(SilenceDetector, VoiceIsAVarianceThatReachesTheThreshold) {
    SilenceDetector detector;
    const auto params = std::make_shared<LocalAsrEngineParams>();
    params->voice_variance_thres_ = 1000000;
    ASSERT_TRUE(detector.Init(params));
    // This refusal must not disturb the parameters set before, as the cases below still rely on
    // their threshold.
    EXPECT_FALSE(detector.Init(nullptr));

    const struct {
        int amplitude;
        int offset;
        float level;
        // 1000 squared just equals the threshold and counts as voice. A constant offset of 5000
        // changes nothing, because the variance is taken around the mean.
        bool voice;
    } cases[] = {{1000, 0, 1e6f, true}, {1000, 5000, 1e6f, true}, {512, 0, 262144, false}, {0, 5000, 0, false}};
    for (const auto& c : cases) {
        const auto buffer = SquareWave(c.amplitude, c.offset);
        float level = -1;
        EXPECT_EQ(detector.Detect(&buffer, level), c.voice) << c.amplitude;
        EXPECT_EQ(level, c.level);
    }
}

TEST(SilenceDetector, MissingDataIsVoiceUntilThereIsAThreshold) {
    SilenceDetector detector;
    float level = -1;
    // Without a buffer the level is not written at all.
    EXPECT_TRUE(detector.Detect(nullptr, level));
    EXPECT_EQ(level, -1);

    auto halfASample = SquareWave(1000);
    // One byte is not a whole sample, so the level is 0, and before Init that is still enough for
    // voice.
    halfASample.usedSize = 1;
    EXPECT_TRUE(detector.Detect(&halfASample, level));
    EXPECT_EQ(level, 0);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
