#include "decoder/recent_audio.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace DodazOreduz::Speech::Asr {
namespace {

std::vector<float> Range(float first, size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

std::vector<float> Held(const RecentAudio& audio, size_t first = 0) {
    std::vector<float> samples(audio.Size() - first, -1.0f);
    EXPECT_EQ(audio.CopyOut(first, samples.size(), samples.data()), samples.size());
    return samples;
}

TEST(RecentAudio, KeepsTheLatestSamplesAcrossTheEndOfItsRing) {
    RecentAudio audio(5);
    const std::vector<float> first = Range(1, 3);
    audio.Append(first.data(), first.size());
    EXPECT_EQ(Held(audio), Range(1, 3));

    const std::vector<float> more = Range(4, 5);  // wraps around
    audio.Append(more.data(), more.size());
    EXPECT_EQ(Held(audio), Range(4, 5));
    EXPECT_EQ(Held(audio, 2), Range(6, 3));

    audio.KeepLatest(2);
    EXPECT_EQ(Held(audio), Range(7, 2));
    const float next = 9;
    audio.Append(&next, 1);
    EXPECT_EQ(Held(audio), Range(7, 3));

    const std::vector<float> many = Range(100, 12);  // more than it holds, in one piece
    audio.Append(many.data(), many.size());
    EXPECT_EQ(Held(audio), Range(107, 5));
}

TEST(RecentAudio, GivesBackTheWholeRangeOfSixteenBitSamplesExactly) {
    RecentAudio audio(4);
    const std::vector<float> extremes = {-32768.0f, -1.0f, 0.0f, 32767.0f};
    audio.Append(extremes.data(), extremes.size());
    EXPECT_EQ(Held(audio), extremes);
}

TEST(RecentAudio, CopiesNoMoreThanItHolds) {
    RecentAudio audio(8);
    const std::vector<float> samples = Range(1, 3);
    audio.Append(samples.data(), samples.size());
    std::vector<float> out(6, -1.0f);
    EXPECT_EQ(audio.CopyOut(1, 6, out.data()), 2u);
    EXPECT_EQ(out, (std::vector<float>{2, 3, -1, -1, -1, -1}));
    EXPECT_EQ(audio.CopyOut(3, 1, out.data()), 0u);

    RecentAudio none;
    none.Append(samples.data(), samples.size());
    EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
