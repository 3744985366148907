#include "decoder/e2e_decoder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <future>
#include <map>

#include "config/local_asr_engine_params.h"
#include "config/model_config.h"
#include "decoder/composite_decoder_factory.h"
#include "frontend/mfcc_processor.h"
#include "frontend/silence_detector.h"
#include "postprocess/post_processor.h"
#include "support/chord_spotter.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"
#include "utils/resource_key.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using Floats = std::vector<float>;

constexpr unsigned kId = 7;
constexpr int kChannel = 2;
constexpr int kScene = 407;

// May be read once the run has ended.
struct RunRecord : AsrDecoderListener {
    void Notify(int event, int /*param1*/, int /*param2*/, const std::string& text) override {
        events.push_back(event);
        if (event == kAsrEventResult) {
            Utils::StringUtil::ParseJsonStr(text, results.emplace_back());
        }
    }

    void SetAcceleration(bool on) override {
        if (!on) {
            ended.set_value();
        }
    }

    std::vector<int> events;
    std::vector<Json::Value> results;
    std::promise<void> ended;
};

// Keeps the network's outputs by chunk, in place of judging them.
class OutputProbe : public E2EDecoder {
public:
    using Outputs = std::map<int, std::vector<Floats>>;

    OutputProbe() : E2EDecoder(kId, kChannel) {}

    bool SetPostProcessor(int /*scene*/) override {
        mPostProcessor = mKeeper;
        return true;
    }

    const Outputs& Seen() const { return mKeeper->outputs; }

private:
    struct Keeper : PostProcessor {
        bool InitProcessor(std::shared_ptr<KaldiDecoderResource>, std::shared_ptr<LocalAsrEngineParams>) override {
            return true;
        }
        void PostProcess(const PostProcessInfo& info, std::string& out) override {
            outputs[info.chunkCount].push_back(info.nnetOutputs);
            out = "{}";
        }
        Outputs outputs;
    };

    std::shared_ptr<Keeper> mKeeper = std::make_shared<Keeper>();
};

class E2E : public testing::Test {
protected:
    void Install(const ChordSpotter& spotter) {
        Json::Value config;
        config["model"] = spotter.Install(mDir.Path());
        LoadVeLqParamsForKey(config, "model", 0, mConf);
        mDecoder->SetDataChannelNum(spotter.channelNum);
    }

    void ReplaceModel(const std::string& bytes) { WriteFile(ChordSpotter::ModelPath(mDir.Path()), bytes); }

    const OutputProbe::Outputs& UseProbe() {
        const auto probe = std::make_shared<OutputProbe>();
        mDecoder = probe;
        return probe->Seen();
    }

    bool Init() {
        DecoderResourceConfigs configs;
        configs.SetResourcePaths("", mDir.Path(), mDir / "lexicon", "");
        mRun = std::make_shared<RunRecord>();
        mDecoder->SetListener(mRun);
        mDecoder->SetVoiceDetector(std::make_shared<SilenceDetector>());
        mDecoder->SetDecExtFunction(mExt);
        return mDecoder->InitBufferQueue(640) == 0 && mDecoder->SetPostProcessor(kScene) &&
               mDecoder->LoadResource(configs, mParams) && mDecoder->InitDecoder(mParams);
    }

    void Write(Samples audio) {
        const int size = static_cast<int>(audio.size() * sizeof(int16_t));
        audio.push_back(0);  // The end mark too needs a pointer.
        mDecoder->WriteAudio(reinterpret_cast<unsigned char*>(audio.data()), size, 0, size);
    }

    const std::vector<Json::Value>& Decode(const Samples& audio) {
        EXPECT_TRUE(mDecoder->StartDecoding());
        return Finish(audio);
    }

    const std::vector<Json::Value>& Finish(const Samples& audio) {
        Write(audio);
        Write({});
        EXPECT_EQ(mRun->ended.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
        mDecoder->ReleaseDecoder();
        return mRun->results;
    }

    const std::vector<Json::Value>& Run(const Samples& audio) {
        EXPECT_TRUE(Init());
        return Decode(audio);
    }

    Json::Value OnlyResult(const Samples& audio) {
        const auto& results = Run(audio);
        EXPECT_EQ(results.size(), 1U);
        return results.empty() ? Json::Value() : results.front();
    }

    LogCapture mLog;
    TempDir mDir;
    std::shared_ptr<LocalAsrEngineParams> mParams = std::make_shared<LocalAsrEngineParams>();
    VeLqConfParams& mConf = mParams->e2e_decoder_conf_;
    DecExtFunction mExt;
    std::shared_ptr<RunRecord> mRun;
    std::shared_ptr<AsrDecoder> mDecoder = CompositeDecoderFactory::CreateDecoder(kDecoderE2E, kId, kChannel, 1);
};

Samples Speech(int ms) {
    Samples speech = ReadWav(DataPath("audio/wake_then_speech.wav"));
    speech.resize(Silence(ms).size());
    return speech;
}

// The frames from that of unit `first` to that of unit `end` - 1, for one who has heard nothing before unit `from`.
Floats Frames(Samples audio, size_t from, size_t first, size_t end, uint32_t dimension = 10) {
    std::fill_n(audio.begin(), from * 320, 0);
    audio.insert(audio.begin(), 320, 0);
    MfccProcessor mfcc;
    mfcc.Init({{40, 512, 16000, 40, 7800}, {"hanning", 640, 1024}, {40, dimension}});
    Floats frames;
    for (size_t unit = first; unit < end; ++unit) {
        Floats frame;
        mfcc.Compute(Samples(audio.begin() + unit * 320, audio.begin() + unit * 320 + 640), 640, frame);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

Floats operator+(Floats left, const Floats& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

constexpr const char* kExecutorNames[] = {"Gru", "NpuSdk", "SecondRuntime"};

class E2EOn : public E2E, public testing::WithParamInterface<ChordSpotter::Executor> {};

INSTANTIATE_TEST_SUITE_P(Executor, E2EOn,
                         testing::Values(ChordSpotter::kGru, ChordSpotter::kNpuSdk, ChordSpotter::kSecondRuntime),
                         [](const auto& info) { return kExecutorNames[info.param]; });

TEST_P(E2EOn, ASingleStreamJudgesTheLastTwoSeconds) {
    Install({GetParam(), false});
    const Json::Value wakeup = OnlyResult(Join({Speech(1000), WakeChord(300), Silence(510)}));
    EXPECT_EQ(wakeup["result_type"], "wakeup");
    EXPECT_EQ(wakeup["word"], WakeWord::kDefault);
    EXPECT_EQ(wakeup["channel"], kChannel);
    EXPECT_NEAR(wakeup["score"].asDouble(), ChordSpotter::ScoreOf(14), 0.01);

    for (const Samples& other : {OtherChord(1000), Speech(2000), Join({WakeChord(), Silence(2000)})}) {
        EXPECT_EQ(OnlyResult(other)["result_type"], "unconfident");
    }
}

TEST_P(E2EOn, ADoubleStreamWakesOnceOrEndsWithItsBestScore) {
    Install({GetParam(), true});
    const Json::Value wakeup = OnlyResult(Join({Speech(2400), WakeChord(), Silence(1000), WakeChord()}));
    EXPECT_EQ(wakeup["result_type"], "wakeup");
    EXPECT_EQ(wakeup["trunk_cnt_decoded"], 14);
    EXPECT_NEAR(wakeup["score"].asDouble(), ChordSpotter::ScoreOf(14), 0.01) << "the chunk's first step decides";

    const Json::Value noSpeech = OnlyResult(Join({WakeChord(240), Silence(200), OtherChord(1000), Speech(2000)}));
    EXPECT_EQ(noSpeech["result_type"], "no_speech");
    EXPECT_EQ(noSpeech["channel"], kChannel);
    EXPECT_NEAR(noSpeech["E2EScore"].asDouble(), ChordSpotter::ScoreOf(GetParam() == ChordSpotter::kGru ? 10 : 11),
                0.01)
        << "the GRU does not hear the first 20 ms";
}

TEST_P(E2EOn, AMultiChannelMemberWakesOnceForEveryWord) {
    mExt.mMultiChannel = true;
    Install({GetParam(), true});
    mConf.ModelType = 0;
    // The first word lies across the moment at which the first stream forgets.
    const auto& results = Run(Join({Silence(3800), WakeChord(), OtherChord(2500), WakeChord(), Silence(1000)}));
    ASSERT_EQ(results.size(), 2U);
    for (const Json::Value& result : results) {
        EXPECT_EQ(result["BatchResultInfo"][0]["result_type"], "wakeup");
        EXPECT_EQ(result["DecoderId"].asUInt(), kId);
    }
    EXPECT_EQ(results[0]["decoder_trunk_cnt_decoded"], 21);
}

TEST_F(E2E, TheSecondStreamStartsAfterTwoSecondsAndEachForgetsEveryFour) {
    const auto& seen = UseProbe();
    Install({});
    NpuModel stepCounter;
    stepCounter.Input(5, 10);
    const auto count = stepCounter.Affine(stepCounter.Input(1, 1), {1}, {1});
    stepCounter.Output(count);
    stepCounter.Output(count);
    ReplaceModel(stepCounter.Bytes());
    mConf.LastStateSize = 1;
    Run(Silence(45 * 200 + 199));

    ASSERT_EQ(seen.size(), 45U);
    for (const auto& [chunk, outputs] : seen) {
        std::vector<Floats> expected;
        for (const int start : {1, 11}) {
            if (const float steps = (chunk - start) % 20 * 2; chunk >= start) {
                expected.insert(expected.end(), {Floats{steps + 1}, Floats{steps + 2}});
            }
        }
        EXPECT_EQ(outputs, expected) << "chunk " << chunk;
    }
}

TEST_F(E2E, EachStreamGetsTheFramesOfWhatItHeardChannelAfterChannel) {
    const auto& seen = UseProbe();
    Install({ChordSpotter::kNpuSdk, true, 2});
    NpuModel echo;
    echo.Output(echo.Input(10, 10));
    echo.Output(echo.Input(2, 2));
    ReplaceModel(echo.Bytes());
    const Samples left = Speech(2400);
    const Samples right = OtherChord(2400);
    Run(Interleave({left, right}));

    const auto step = [&](size_t from, size_t first) {
        return Frames(left, from, first, first + 5) + Frames(right, from, first, first + 5);
    };
    EXPECT_EQ(seen.at(1), (std::vector{step(0, 0), step(0, 5)}));
    EXPECT_EQ(seen.at(11), (std::vector{step(0, 100), step(0, 105), step(100, 100), step(100, 105)}));
    EXPECT_EQ(seen.at(12), (std::vector{step(0, 110), step(0, 115), step(0, 110), step(0, 115)}));
}

TEST_F(E2E, TheSingleStreamsWindowEndsWithTheNewestAmplifiedFrame) {
    const auto& seen = UseProbe();
    Install({ChordSpotter::kNpuSdk, false});
    mConf.Dimension = 40;
    mExt.mGain = 4;
    NpuModel echo;
    echo.Output(echo.Input(99, 40));
    ReplaceModel(echo.Bytes());

    const Samples audio = Join({WakeChord(100), Speech(2930)});
    Samples loud;
    for (const int16_t sample : audio) {
        loud.push_back(static_cast<int16_t>(std::clamp(4 * sample, -32768, 32767)));
    }
    Run(Samples(audio.begin(), audio.begin() + 31 * 320));
    Run(audio);
    EXPECT_EQ(seen.at(0), (std::vector{Floats(69 * 40) + Frames(loud, 1, 1, 31, 40), Frames(loud, 1, 52, 151, 40)}));
}

TEST_F(E2E, AReportFollowsTwoChunksLaterWithTheRecentAudio) {
    mExt.mMultiChannel = true;
    Install({ChordSpotter::kSecondRuntime, true, 2});
    mParams->e2e_cloud_thres_ = {1.0f, 0.8f};
    mParams->report_audio_blocks_ = 20;
    const Samples audio = Interleave({OtherChord(2000), Join({Silence(1000), WakeChord()})});
    const auto& results = Run(audio);

    ASSERT_EQ(results.size(), 2U);
    const Json::Value& wakeup = results[0]["BatchResultInfo"];
    EXPECT_EQ(wakeup[0]["result_type"], "unconfident");
    EXPECT_EQ(wakeup[1]["result_type"], "wakeup");
    EXPECT_EQ(wakeup[1]["channel"], kChannel + 1);
    const Json::Value& report = results[1]["BatchResultInfo"];
    EXPECT_EQ(report[0]["result_type"], "");
    EXPECT_EQ(report[1]["result_type"], "report");

    // The 800 ms up to 1.8 s, at 32 samples a millisecond.
    const ReportAudio saved = mDecoder->GetReportData();
    ASSERT_TRUE(saved.data);
    const auto* samples = reinterpret_cast<const int16_t*>(saved.data.get());
    EXPECT_TRUE(std::equal(samples, samples + saved.bytes / 2, audio.begin() + 1000 * 32, audio.begin() + 1800 * 32));
}

TEST_F(E2E, ASyncRequestGetsTheLatestResultAndRestartsTheStreams) {
    mExt.mMultiChannel = true;
    Install({});
    ASSERT_TRUE(Init());
    mDecoder->SetSyncChunk(6, kDecoderTdnnNnet2);
    const auto& results = Decode(Join({Silence(1000), WakeChord(), Silence(1000)}));
    EXPECT_THAT(mRun->events, testing::ElementsAre(kAsrEventResult, kAsrEventSyncReached));
    EXPECT_EQ(results.at(0)["decoder_trunk_cnt_decoded"], 6);
    EXPECT_NEAR(results.at(0)["BatchResultInfo"][0]["score"].asDouble(), ChordSpotter::ScoreOf(9), 1e-3);
}

TEST_F(E2E, AMemberThatFallsBehindSkipsToTheNewestAudio) {
    mExt = {true, 1, kDecodeModeRealTime};
    const auto& seen = UseProbe();
    Install({});
    ASSERT_TRUE(Init());
    Write(Silence(10 * 200));
    ASSERT_TRUE(mDecoder->StartDecoding());
    ASSERT_TRUE(mLog.WaitFor("drop 9 chunks"));
    Finish(Silence(2 * 200));

    // Chunk 10 lost its first buffer with the rest.
    EXPECT_THAT(seen, testing::ElementsAre(testing::Key(11), testing::Key(12)));
}

TEST_F(E2E, ASingleStreamDropsAudioOnlyWhenItIsReallyBehind) {
    Install({ChordSpotter::kGru, false});
    ASSERT_TRUE(Init());
    mDecoder->SetAutoQuit(false);
    Write(Silence(19600));
    ASSERT_TRUE(mDecoder->StartDecoding());
    ASSERT_TRUE(mLog.WaitFor("mfcc calc cnt(979)"));
    EXPECT_EQ(Finish(Join({WakeChord(300), Silence(700)})).at(0)["result_type"], "wakeup") << "a burst across 20 s";
    EXPECT_FALSE(mLog.Contains("decoding progress accumulated"));

    ASSERT_TRUE(Init());
    Write(Silence(21000));
    Decode({});
    EXPECT_EQ(mLog.Count("drop 104 chunks"), 1U);
}

TEST_F(E2E, AUsersOwnWakeWordSilencesAMultiChannelMemberButNotItsSync) {
    WriteFile(mDir / "lexicon/wakeup_word.txt", "你好小白\n");
    Install({});
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "wakeup");

    mExt.mMultiChannel = true;
    ASSERT_TRUE(Init());
    mDecoder->SetSyncChunk(5, kDecoderTdnnNnet2);
    EXPECT_THAT(Decode(Join({WakeChord(), Silence(600)})), testing::ElementsAre(Json::Value()));
    EXPECT_EQ(mRun->events.back(), kAsrEventSyncReached);
}

TEST_F(E2E, NothingIsSentAfterAStopOrACancel) {
    for (const bool streaming : {false, true}) {
        for (const auto end : {&AsrDecoder::StopDecoding, &AsrDecoder::CancelDecoding, &AsrDecoder::ReleaseDecoder}) {
            const LogCapture log;
            Install({ChordSpotter::kGru, streaming});
            ASSERT_TRUE(Init());
            mDecoder->SetAutoQuit(false);
            ASSERT_TRUE(mDecoder->StartDecoding());
            Write(OtherChord());
            (*mDecoder.*end)();
            EXPECT_TRUE(log.Contains(end == &AsrDecoder::StopDecoding ? "toStop is 1" : "toCancel is 1"));
            EXPECT_THAT(mRun->events, testing::IsEmpty());
            mDecoder->ReleaseDecoder();
            EXPECT_FALSE(mDecoder->StartDecoding());
        }
    }
}

TEST_F(E2E, StreamingRefusesOtherDimensionsAndPartSteps) {
    Install({});
    mConf.Dimension = 40;
    EXPECT_FALSE(Init());
    mConf.Dimension = 10;
    mParams->chunk_length_ms_ = 160;
    EXPECT_FALSE(Init());
    EXPECT_FALSE(mDecoder->StartDecoding());
    mParams->chunk_length_ms_ = 400;
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "wakeup");
}

TEST_F(E2E, AFailingNetworkEndsInNoSpeech) {
    for (const bool streaming : {false, true}) {
        const ChordSpotter spotter{ChordSpotter::kNpuSdk, streaming};
        Install(spotter);
        NpuModel failing = spotter.MakeNpuModel();
        failing.runResult = -19;
        ReplaceModel(failing.Bytes());
        EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "no_speech");

        mConf.E2ENpuComputeType = 1;
        EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "no_speech");
    }
    Install({});
    NpuModel stateless;
    stateless.Input(5, 10);
    stateless.Output(stateless.Input(1, 2));
    ReplaceModel(stateless.Bytes());
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "no_speech");
}

TEST_F(E2E, NeitherRetriesNorRestartsUseUpThePool) {
    Install({ChordSpotter::kSecondRuntime});
    mConf.E2ENpuLoadAsyn = true;
    mConf.E2ENpuLibraryPath = mDir / "missing.so";
    EXPECT_EQ(OnlyResult(Silence(40 * 200))["result_type"], "no_speech");
    EXPECT_EQ(mLog.Count("recreate nnet computer fail"), 40U);

    Install({ChordSpotter::kSecondRuntime});
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Init());
    }
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "wakeup");
}

TEST_F(E2E, AModelThatArrivesLateIsPickedUp) {
    Install({ChordSpotter::kGru});
    const std::string model = ReadFile(ChordSpotter::ModelPath(mDir.Path()));
    ReplaceModel("");
    ASSERT_TRUE(Init());
    ReplaceModel(model);
    EXPECT_EQ(Decode(WakeChord()).at(0)["result_type"], "wakeup");
}

TEST_F(E2E, ThePlatformFeatureChoosesTheBackEndThatTheConfigurationLeavesOpen) {
    Install({});
    const struct {
        int configured;
        bool feature;
        const char* line;
    } cases[] = {{2, true, "success, type:1"}, {2, false, "success, type:0"}, {0, true, "success, type:0"}};
    for (const auto& c : cases) {
        const LogCapture log;
        mConf.NpuImplementorType = c.configured;
        mDecoder->SetPlatformFeature(c.feature);
        ASSERT_TRUE(Init());
        EXPECT_TRUE(log.Contains(c.line));
    }
}

TEST_F(E2E, AnEncryptedModelWakes) {
    const ScopedEnv key(Utils::kResourceKeyVariable, kTestResourceKey);
    Install({});
    ReplaceModel(PackEncryptedModel(ChordSpotter().MakeNpuModel().Bytes()));
    mConf.E2ENpuInitType = 1;
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "no_speech");
    mConf.decrypt_config_.decrypt_enable_ = true;
    EXPECT_EQ(OnlyResult(WakeChord())["result_type"], "wakeup");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
