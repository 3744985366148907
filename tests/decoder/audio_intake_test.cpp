#include "decoder_fixture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr int kChunkBytes = 6400;

// The base class alone, with the decoding thread's side laid open.
struct Intake : AsrDecoder {
    void SetDecExtFunction(DecExtFunction& ext) override { mDecodeMode = ext.mDecodeMode; }
    bool StartDecoding() override { return false; }
    void StopDecoding() override {}
    void CancelDecoding() override {}
    void ReleaseDecoder() override {}

    std::vector<std::string> Drain() {
        std::vector<std::string> buffers;
        for (Utils::SampleBuffer* buffer = nullptr; ReadSampleBuffer(buffer); ReleaseSampleBuffer(buffer)) {
            buffers.emplace_back(reinterpret_cast<const char*>(buffer->data.get()), buffer->usedSize);
        }
        return buffers;
    }

    using AsrDecoder::DropDataAndChaseUp;
    using AsrDecoder::GetSelfDefWakeupWords;
    using AsrDecoder::IsBufferEnd;
    using AsrDecoder::IsDecodingDelayed;
    using AsrDecoder::mChunkBytes;
};

std::string Pcm(const std::vector<int16_t>& samples) {
    return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)};
}

class AudioIntake : public DecoderTest {
protected:
    void Init(unsigned queueBuffers) {
        Prepare(mIntake, Configs(401), queueBuffers);
        ASSERT_TRUE(mIntake.InitDecoder(mParams));
    }

    Intake mIntake;
};

TEST_F(AudioIntake, CutsWritesIntoSampleBuffersAndQueuesTheRestAtTheEndMark) {
    Init(4);
    std::string pcm = Voice(4);
    Write(mIntake, pcm.substr(0, 3000));
    EXPECT_THAT(mIntake.Drain(), ElementsAre(pcm.substr(0, 1280), pcm.substr(1280, 1280)));

    mIntake.WriteAudio(reinterpret_cast<unsigned char*>(pcm.data()), 4000, 3000, 1000);
    EXPECT_THAT(mIntake.Drain(), ElementsAre(pcm.substr(2560, 1280)));
    EXPECT_FALSE(mIntake.IsBufferEnd());

    Write(mIntake, "");
    EXPECT_THAT(mIntake.Drain(), ElementsAre(pcm.substr(3840, 160)));
    EXPECT_TRUE(mIntake.IsBufferEnd());
}

TEST_F(AudioIntake, RefusesBadWrites) {
    Write(mIntake, "ab");
    EXPECT_TRUE(mLog.Contains("buffer queue is not inited"));

    Init(4);
    std::vector<unsigned char> bytes(2000);
    const std::tuple<unsigned char*, int, int, int, const char*> cases[] = {
        {nullptr, 0, 0, 0, "buffer is null"},
        {bytes.data(), 2000, -1, 1280, "offset error"},
        {bytes.data(), 2000, 2001, 0, "offset error"},
        {bytes.data(), INT32_MIN, 1, 1280, "offset error"},
        {bytes.data(), 2000, 721, 1280, "buffer overflow"},
    };
    for (const auto& [data, length, offset, size, message] : cases) {
        const size_t before = mLog.Count(message);
        mIntake.WriteAudio(data, length, offset, size);
        EXPECT_EQ(mLog.Count(message), before + 1) << message;
    }
    EXPECT_THAT(mIntake.Drain(), IsEmpty());
    EXPECT_FALSE(mIntake.IsBufferEnd());
}

TEST_F(AudioIntake, WhatDoesNotFitIsLostButCountsAsWrittenUntilTheQueueIsCleared) {
    Init(3);
    Write(mIntake, Silence(101 * 5));
    EXPECT_TRUE(mLog.Contains("buffer full, decoder id: 0, channel:0"));
    EXPECT_TRUE(mIntake.IsDecodingDelayed(0));
    EXPECT_THAT(mIntake.Drain(), SizeIs(3));

    Write(mIntake, Silence(2) + "ab");
    mIntake.ClearBufferQueue();
    EXPECT_FALSE(mIntake.IsDecodingDelayed(0));
    const std::string pcm = Voice(3);
    Write(mIntake, pcm);
    EXPECT_THAT(mIntake.Drain(), ElementsAre(pcm.substr(0, 1280), pcm.substr(1280, 1280), pcm.substr(2560)));
}

TEST_F(AudioIntake, AWholeUtteranceIsScaledByItsPeakAndQueuedOnce) {
    Init(2);
    mIntake.EnableDBNorm(0);
    Write(mIntake, Pcm({16384}));
    Write(mIntake, Silence(2));
    Write(mIntake, Silence(3));
    Write(mIntake, Pcm({-8192}));
    EXPECT_TRUE(mLog.Contains("No enough buffer to cache, remain 2558, data 2560"));
    EXPECT_TRUE(mLog.Contains("Invalid dataLen 3840"));
    EXPECT_THAT(mIntake.Drain(), IsEmpty());

    Write(mIntake, "");
    Write(mIntake, "");
    EXPECT_THAT(mIntake.Drain(), ElementsAre(Pcm({23197, -11598})));

    Write(mIntake, Pcm({0, 0}));
    Write(mIntake, "");
    EXPECT_THAT(mIntake.Drain(), ElementsAre(Pcm({0, 0})));
    EXPECT_TRUE(mLog.Contains("sample max is 0"));
}

TEST_F(AudioIntake, AStreamIsScaledByTheGivenPeakHoweverItIsCutUntilTheNextRun) {
    Init(2);
    mIntake.EnableDBNorm(1000);
    for (const char byte : Pcm({1000, -500, 2000, -2000})) {
        Write(mIntake, std::string(1, byte));
    }
    Write(mIntake, "");
    EXPECT_THAT(mIntake.Drain(), ElementsAre(Pcm({23197, -11598, 32767, -32768})));

    Write(mIntake, Silence(101 * 5));
    EXPECT_FALSE(mIntake.IsDecodingDelayed(0));
    mIntake.ClearBufferQueue();

    ASSERT_TRUE(mIntake.InitDecoder(mParams));
    Write(mIntake, Voice(1));
    EXPECT_THAT(mIntake.Drain(), ElementsAre(Voice(1)));
}

TEST_F(AudioIntake, TheDecodeModeSetsTheLagThatIsAllowed) {
    Init(2);
    Write(mIntake, std::string(101 * kChunkBytes, '\0'));
    const std::tuple<int, uint32_t, bool> cases[] = {{0, 0, true},  {0, 1, false},  {0, 200, false},
                                                     {1, 97, true}, {1, 98, false}, {2, 0, false}};
    for (const auto& [mode, chunksDone, delayed] : cases) {
        mExt.mDecodeMode = mode;
        mIntake.SetDecExtFunction(mExt);
        EXPECT_EQ(mIntake.IsDecodingDelayed(chunksDone), delayed) << mode << ", " << chunksDone;
    }
}

TEST_F(AudioIntake, ChasingUpKeepsOnlyTheNewestChunk) {
    Init(50);
    Write(mIntake, Silence(3 * 5 + 2));
    mIntake.Drain();
    Write(mIntake, Silence(3 + 5 * 5) + Voice(5));

    uint32_t chunksDone = 3;
    EXPECT_EQ(mIntake.DropDataAndChaseUp(chunksDone, /*heldBytes=*/2 * 1280), 28 * 1280);
    EXPECT_EQ(chunksDone, 9u);
    const std::vector<std::string> left = mIntake.Drain();
    ASSERT_THAT(left, SizeIs(5));
    EXPECT_EQ(left[0], Voice(1));
}

TEST_F(AudioIntake, AChunkIsAWholeNumberOfSampleBuffers) {
    const std::tuple<int, int, uint32_t> cases[] = {{200, 1, 6400}, {79, 0, 1280}, {2000, 1, 64000}, {200, 2, 12800},
                                                    {39, 1, 0},     {2001, 1, 0},  {1001, 2, 0},     {-200, 1, 0}};
    for (const auto& [ms, channels, bytes] : cases) {
        Intake intake;
        intake.SetDataChannelNum(channels);
        Prepare(intake, Configs(401));
        mParams->chunk_length_ms_ = ms;
        EXPECT_EQ(intake.InitDecoder(mParams), bytes != 0) << ms;
        EXPECT_EQ(intake.mChunkBytes, bytes) << ms;
        EXPECT_EQ(intake.GetChannelBufferSize(), 1280u);
    }
}

TEST_F(AudioIntake, InitNeedsAllCollaborators) {
    mIntake.SetListener(mListener);
    mIntake.SetVoiceDetector(std::make_shared<SilenceDetector>());
    EXPECT_FALSE(mIntake.SetPostProcessor(410));
    EXPECT_FALSE(mIntake.InitDecoder(mParams));
    EXPECT_TRUE(mIntake.SetPostProcessor(401));
    EXPECT_FALSE(mIntake.InitDecoder(nullptr));
    EXPECT_TRUE(mIntake.InitDecoder(mParams));
}

TEST(SelfDefinedWakeWord, IsTheFirstLineAsItStands) {
    const Testing::TempDir dir;
    EXPECT_EQ(Intake::GetSelfDefWakeupWords(dir / "word.txt"), "");
    Testing::WriteFile(dir / "word.txt", " 你好小明 \nsecond\n");
    EXPECT_EQ(Intake::GetSelfDefWakeupWords(dir / "word.txt"), " 你好小明 ");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
