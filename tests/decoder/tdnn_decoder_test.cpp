#include <algorithm>

#include "decoder/tdnn_decoder_params.h"
#include "decoder/tdnn_nnet2_decoder.h"
#include "decoder_fixture.h"
#include "dodaz_asr/error_code.h"
#include "support/sample_networks.h"
#include "toolkit/nnet2/skip_frame.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class TdnnDecoderTest : public DecoderTest {
protected:
    // Readies a run with a new scripted post-processor.
    ScriptedPostProcessor& Init(int scene = 401, unsigned queueBuffers = 640) {
        mDecoder.ReleaseDecoder();
        Prepare(mDecoder, Configs(scene), queueBuffers);
        mScript = std::make_shared<ScriptedPostProcessor>();
        mDecoder.mPostProcessor = mScript;
        EXPECT_TRUE(mDecoder.InitDecoder(mParams));
        return *mScript;
    }

    size_t BuffersTaken() { return Events().Events(kAsrEventLevel).size(); }
    std::vector<int> Types() { return Events().Types({kAsrEventLevel}); }

    void WaitForBuffers(int count) {
        while (count-- > 0) {
            Events().WaitFor(kAsrEventLevel);
        }
    }

    std::vector<int> OfEachStep(int32_t PostProcessInfo::*field) const {
        std::vector<int> values;
        for (const auto& step : mScript->steps) {
            values.push_back(step.info.*field);
        }
        return values;
    }

    std::shared_ptr<ScriptedPostProcessor> mScript;
    Probe<TdnnNnet2Decoder> mDecoder;
};

TEST_F(TdnnDecoderTest, EndPoints) {
    struct Case {
        const char* name;
        std::string pcm;
        size_t buffersTaken;
        bool speechStarts = true;
        bool wordsDetected = true;
        bool autoQuit = true;
    };
    const Case cases[] = {
        {"silence before any speech", Silence(160), 150, false},
        {"the first buffer is never speech", Voice(1) + Silence(160), 151, false},
        {"silence after an utterance", Silence(1) + Voice(11) + Silence(30), 24},
        {"a pause within it", Silence(1) + Voice(11) + Silence(11) + Voice(1) + Silence(30), 36},
        {"a sound too short to be one", Silence(1) + Voice(10) + Silence(30), 41},
        {"speech without words", Silence(1) + Voice(11) + Silence(160), 150, true, false},
        {"without automatic quit", Silence(1) + Voice(11) + Silence(30), 42, true, true, false},
    };
    for (const Case& c : cases) {
        Init().wordsDetected = c.wordsDetected;
        mDecoder.SetAutoQuit(c.autoQuit);
        Decode(mDecoder, c.pcm);
        EXPECT_EQ(BuffersTaken(), c.buffersTaken) << c.name;
        EXPECT_EQ(Events().Events(kAsrEventSpeechStart).size(), c.speechStarts ? 1u : 0u) << c.name;
    }
}

TEST_F(TdnnDecoderTest, ChunksBeginWithThePreRollAndEndWithTheRemainder) {
    Init();
    mDecoder.SetLowThresReportFlag(0, true);
    Decode(mDecoder, Silence(20) + Voice(13) + NoisePcm(10));

    // The first chunk is all context, and the last is judged as it stands, when finalised, and for the result.
    EXPECT_THAT(OfEachStep(&PostProcessInfo::fedFrames), ElementsAre(40, 60, 65, 65, 65));
    EXPECT_THAT(OfEachStep(&PostProcessInfo::chunkCount), ElementsAre(1, 2, 3, 4, 4));
    for (size_t i = 0; i < mScript->steps.size(); ++i) {
        const PostProcessInfo& info = mScript->steps[i].info;
        EXPECT_EQ(std::tuple(info.isFinal, info.isResult, info.lowThresReport), std::tuple(i >= 3, i == 4, true));
    }
}

TEST_F(TdnnDecoderTest, TheGainAmplifiesAndClips) {
    const auto scaled = [](std::string pcm, int gain) {
        auto* samples = reinterpret_cast<int16_t*>(pcm.data());
        std::transform(samples, samples + pcm.size() / 2, samples,
                       [gain](int sample) { return std::clamp(sample * gain, -32768, 32767); });
        return pcm;
    };
    const auto cost = [this](const std::string& pcm, int gain) {
        mExt.mGain = gain;
        Init();
        Decode(mDecoder, pcm);
        return mScript->steps.back().pathCost;
    };
    const std::string loud = scaled(Voice(15), 40);
    EXPECT_EQ(cost(loud, 2), cost(scaled(loud, 2), 1));
    EXPECT_NE(cost(loud, 2), cost(loud, 1));
    EXPECT_EQ(cost(loud, 11), cost(loud, 1));
    EXPECT_EQ(cost(loud, 0), cost(loud, 1));
}

TEST_F(TdnnDecoderTest, ARawResultIsPrecededByItsWords) {
    Init().answer = [](const PostProcessInfo& info) {
        return info.isResult  ? R"({"result_type": "raw", "result": [{"word": "a"}, {}, {"word": "b"}]})"
               : info.isFinal ? "final"
                              : "middle";
    };
    Decode(mDecoder, Voice(12));
    EXPECT_THAT(Types(), ElementsAre(kAsrEventSpeechStart, kAsrEventPartialResult, kAsrEventPartialResult,
                                     kAsrEventResultFollows, kAsrEventPartialResult, kAsrEventResult, kAsrEventEnded));
    const std::vector<Event> partial = Events().Events(kAsrEventPartialResult);
    ASSERT_THAT(partial, SizeIs(3));
    EXPECT_EQ(partial[0].text + " " + partial[1].text + " " + partial[2].text, "middle final ab");
}

TEST_F(TdnnDecoderTest, AnEmptyResultBecomesNoSpeech) {
    Init();
    EXPECT_EQ(Decode(mDecoder, ""), ParseJson(R"({"result_type": "no_speech", "channel": 0})"));
    EXPECT_THAT(Types(), ElementsAre(kAsrEventResult, kAsrEventEnded));
}

TEST_F(TdnnDecoderTest, ThePostProcessorOrALongResultEndsTheRun) {
    Init().quitAfterSteps = 1;
    Decode(mDecoder, Voice(50));
    EXPECT_EQ(BuffersTaken(), 12u);
    EXPECT_THAT(OfEachStep(&PostProcessInfo::fedFrames), ElementsAre(40, 40)) << "nothing more is decoded";

    for (const auto& [bytes, buffersTaken] : {std::pair(60, 50u), {61, 12u}}) {
        Init().answer = [size = bytes](const PostProcessInfo& info) {
            return std::string(info.isResult ? 0 : size, 'x');
        };
        Decode(mDecoder, Voice(50));
        EXPECT_EQ(BuffersTaken(), buffersTaken);
    }
}

TEST_F(TdnnDecoderTest, TheTimeOutFollowsTheEndOfALongRun) {
    mParams->timeout_thres_ms_ = 600;
    Init();
    Decode(mDecoder, Silence(1) + Voice(15));
    EXPECT_EQ(Types().back(), kAsrEventEnded);

    Init();
    Decode(mDecoder, Silence(1) + Voice(30));
    EXPECT_EQ(BuffersTaken(), 31u);
    EXPECT_EQ(Types().back(), kAsrEventError);
    EXPECT_EQ(Events().Events().back().param1, kErrorTimeout);
}

TEST_F(TdnnDecoderTest, AStopGivesTheResultAndEveryOtherEndGivesNothing) {
    const std::pair<std::function<void()>, std::vector<int>> cases[] = {
        {[this] { mDecoder.StopDecoding(); }, {kAsrEventSpeechStart, kAsrEventResultFollows, kAsrEventResult}},
        {[this] { mDecoder.CancelDecoding(); }, {kAsrEventSpeechStart}},
        {[this] { mDecoder.ReleaseDecoder(); }, {kAsrEventSpeechStart}},
        {[this] { mDecoder.UnloadResource(); }, {kAsrEventSpeechStart}},
    };
    for (const auto& [end, expected] : cases) {
        Init();
        ASSERT_TRUE(mDecoder.StartDecoding());
        EXPECT_FALSE(mDecoder.StartDecoding());
        Write(mDecoder, Voice(100));
        WaitForBuffers(12);
        end();
        EXPECT_EQ(Types(), expected);
    }
    EXPECT_FALSE(mDecoder.StartDecoding());
}

TEST_F(TdnnDecoderTest, ADecoderMayBeDestroyedWhileItRuns) {
    auto decoder = std::make_unique<TdnnNnet2Decoder>();
    Prepare(*decoder, Configs(401));
    ASSERT_TRUE(decoder->InitDecoder(mParams) && decoder->StartDecoding());
    Write(*decoder, Voice(400));
    WaitForBuffers(12);
    decoder.reset();
    EXPECT_THAT(Events().Events(kAsrEventResult), IsEmpty());
}

TEST_F(TdnnDecoderTest, AnExceptionEndsTheRunWithoutAnEventAndCostsNoSampleBuffer) {
    Init(401, 12).answer = [](const PostProcessInfo&) -> std::string { throw std::runtime_error("broken"); };
    Write(mDecoder, Voice(12));
    ASSERT_TRUE(mDecoder.StartDecoding());
    ASSERT_TRUE(mLog.WaitFor("decode error, e: broken"));
    mDecoder.StopDecoding();
    EXPECT_THAT(Types(), ElementsAre(kAsrEventSpeechStart));

    Init();
    Decode(mDecoder, Voice(12));
    EXPECT_EQ(BuffersTaken(), 12u);
}

TEST_F(TdnnDecoderTest, AWriteBeyondTheQueueIsCutAndTheRunStillEnds) {
    Init(401, 125);
    Decode(mDecoder, NoisePcm(6000));
    EXPECT_TRUE(mLog.Contains("buffer full"));
    EXPECT_EQ(BuffersTaken(), 125u);
}

TEST_F(TdnnDecoderTest, ADecoderFarBehindSkipsToTheNewestChunk) {
    Init(1);
    Decode(mDecoder, NoisePcm(21000));
    EXPECT_TRUE(mLog.Contains("decoding progress accumulated 105 chunks"));
    EXPECT_LT(BuffersTaken(), 10u);
}

TEST_F(TdnnDecoderTest, ASyncRequestIsAnsweredOnceAndResetsTheSearch) {
    for (const bool multiChannel : {false, true}) {
        mExt.mMultiChannel = multiChannel;
        Init().answer = [](const PostProcessInfo& info) { return std::to_string(info.chunkCount); };
        mDecoder.SetSyncChunk(15, kDecoderE2E);
        Decode(mDecoder, Voice(90));

        EXPECT_EQ(Events().Events(kAsrEventResult).at(0).text, "14");
        EXPECT_THAT(Events().Types({kAsrEventLevel, kAsrEventPartialResult}),
                    ElementsAre(kAsrEventSpeechStart, kAsrEventResult, kAsrEventSyncReached, kAsrEventResultFollows,
                                kAsrEventResult, kAsrEventEnded));
        // Of the 300 frames that were fed, some 30 still wait for their context.
        EXPECT_NEAR(mScript->steps.back().info.baseFrame, multiChannel ? 270 : 70, 10);
    }
}

TEST_F(TdnnDecoderTest, ThresholdsAreRefreshedByTheAudiosTimeUnlessWordsKeepComing) {
    mParams->dynamic_thres_2_ = 1;
    mParams->judge_params_.multimodal_thres_2_ = 2;
    Init();
    Decode(mDecoder, Silence(100));
    EXPECT_EQ(std::pair(mScript->confUpdates, mScript->multimodalUpdates), std::pair(4, 2));

    Init().answer = [](const PostProcessInfo& info) { return info.isResult ? "" : "word"; };
    Decode(mDecoder, Voice(100));
    EXPECT_EQ(std::pair(mScript->confUpdates, mScript->multimodalUpdates), std::pair(0, 2));
}

TEST_F(TdnnDecoderTest, TheSearchIsRebuiltEvery1500Chunks) {
    mParams->chunk_length_ms_ = 40;
    Init(401, 1520);
    mDecoder.EnableDBNorm(23197);  // It leaves the samples as they are, but no lag is counted.
    // The searches built from here on get a network that only notes the frames of each batch.
    std::vector<int> batches;
    auto& options = static_cast<TdnnNnet2DecoderParams&>(*mDecoder.mDecoderParams).mDecodingConfig.decodable_opts;
    options.use_ext_compute = true;
    options.ext_compute_func = [&batches](auto&, auto&, int rows) {
        batches.push_back(rows);
        return false;
    };
    Decode(mDecoder, Voice(1520));
    const std::vector<int> fed = OfEachStep(&PostProcessInfo::fedFrames);
    EXPECT_EQ(*std::max_element(fed.begin(), fed.end()), 1500 * 4);
    // The new search hears the last 3 s again, so as not to miss a word that the old one had begun on.
    EXPECT_EQ(fed.back(), (3000 / 40 + 19) * 4);
    // Its network scores them a chunk's frames at a time, and so never needs room for more frames at once. The last
    // batch comes with the end of the input.
    ASSERT_THAT(batches, SizeIs(testing::Gt(1)));
    EXPECT_LE(*std::max_element(batches.begin(), batches.end() - 1), 40 / kaldi::kFrameShiftMs);
    EXPECT_GT(batches.back(), 40 / kaldi::kFrameShiftMs);  // the limit has gone with the replay
}

TEST_F(TdnnDecoderTest, AFailedRebuildLeavesTheRunningSearchInPlace) {
    Prepare(mDecoder, Configs(401));
    ASSERT_TRUE(mDecoder.InitDecoder(mParams));
    mDecoder.mDecoderParams->mFeatureInfo.feature_type = "none";
    mDecoder.SetReloadFstRes();
    EXPECT_EQ(Decode(mDecoder, ClipPcm("wake_1.wav"))["word"], "小棠小棠");
    EXPECT_TRUE(mLog.Contains("create decoder fail"));
}

TEST_F(TdnnDecoderTest, InitFailsUnlessFeaturesModelAndResourceFit) {
    Prepare(mDecoder, Configs(401));
    EXPECT_FALSE(mDecoder.InitDecoder(mParams, /*addPitch=*/false));

    DecoderResourceConfigs graphOnly = Configs(401);
    graphOnly.mAcMdlPath.clear();
    Prepare(mDecoder, graphOnly);
    EXPECT_FALSE(mDecoder.InitDecoder(mParams));

    Prepare(mDecoder, Configs(401));
    mDecoder.SetLoadResource(nullptr, graphOnly);
    EXPECT_FALSE(mDecoder.InitDecoder(mParams));
    EXPECT_EQ(mLog.Count("create kaldi decoder fail"), 3u);
    EXPECT_FALSE(mDecoder.StartDecoding());
}

TEST_F(TdnnDecoderTest, EnrolmentSendsNoLevels) {
    Init(7);
    Decode(mDecoder, Voice(5));
    EXPECT_EQ(BuffersTaken(), 0u);
}

TEST_F(TdnnDecoderTest, AnExecutorTurnsSkipFrameModeOff) {
    const SampleResources files;
    WriteFile(files / "tdnn.om", SampleNpuModel(20).Bytes());
    mParams->use_cust_nnet_ = true;
    mParams->cust_nnet_conf_.E2ENpuModelName = "tdnn.om";
    mParams->cust_nnet_conf_.NpuImplementorType = 0;
    DecoderResourceConfigs configs = Configs(401);
    configs.mResPath = files.Path();

    Prepare(mDecoder, configs);
    mDecoder.SetSkipFrame(true);
    ASSERT_TRUE(kaldi::g_skip_frame);
    ASSERT_TRUE(mDecoder.InitDecoder(mParams));
    EXPECT_FALSE(kaldi::g_skip_frame);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
