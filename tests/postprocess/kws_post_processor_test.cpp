/*
 * Runs the keyword processor through the step fixture and checks the JSON it gives for a chunk and
 * at the end of a run. In the normal scene the steps gather evidence, Finish gives the result, and
 * enough matching chunks make the processor ask to quit. In the composite scene each chunk has a
 * result of its own, a wakeup asks for a restart of the search, and the recent audio supplies the
 * energy of the word.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "dodaz_asr/scene.h"
#include "frontend/silence_buf.h"
#include "postprocess/step_fixture.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

using testing::ElementsAre;

class KwsTest : public StepFixture {
protected:
    KwsTest() {
        mInfo.channel = 2;
        mInfo.decoderId = 3;
        Start(kSceneWakeupNormal);
    }
};

TEST_F(KwsTest, WakeupTellsOfTheLastStepWithTheBestScoreOfTheRun) {
    mMain.repeat_chunk_num_thres_ = 2;
    mInfo.baseFrame = 500;
    EXPECT_EQ(Step(Ca(0.75f), {kCa}), "ca");
    EXPECT_FALSE(mProcessor->CheckQuit());
    // The 20 frames of silence after base frame 500 put the word at 520, and 4 + 8 frames take it
    // to 532, without the closing silence. The final score of 0.75 is from the first step, while
    // the place, phones and runs are those of this one.
    Step({{kSil, 20, 0.25f}, {kC, 4}, {kA, 8}, {kSil, 2, -1.0f}}, {kCa});
    EXPECT_TRUE(mProcessor->CheckQuit());

    EXPECT_EQ(Finish(), ParseJson(R"({
        "result_type": "wakeup", "pinyin": "ca", "word": "Ca!", "score": 0.75, "channel": 2, "DecoderId": 3,
        "ReportResult": true, "ReportWord": "Ca!",
        "word_extra_info": {"word_start_frame": 520, "word_end_frame": 532, "word_phone_list": [165, 101],
                            "word_score_list": ["1,20,0.25", "165,4,0.50", "101,8,0.50", "1,2,-1.00"]}})"));

    Step({{kC, 4}, {kO, 4}}, {kCeo});
    EXPECT_EQ(Finish()["word"], "") << "a word without a text to show";
}

TEST_F(KwsTest, NoChunkIsAFailureAndNoMatchUnconfident) {
    EXPECT_EQ(Finish(), ParseJson(R"({
        "result_type": "failure", "score": 0.0, "channel": 2, "DecoderId": 3, "ReportResult": false, "ReportWord": "",
        "word_extra_info": {"word_start_frame": 0, "word_end_frame": 0}})"));

    Step({{kC, 4, 0.25f}, {kA, 4, 0.25f}}, {kCa});
    // The filler has no target to score, so this chunk takes nothing over, and the result still
    // shows the runs and the 0.25 of the step before.
    Step({{kE, 4}, {kO, 4}}, {kFiller});
    EXPECT_EQ(Finish(), ParseJson(R"({
        "result_type": "unconfident", "score": 0.25, "channel": 2, "DecoderId": 3,
        "ReportResult": false, "ReportWord": "",
        "word_extra_info": {"word_start_frame": 0, "word_end_frame": 8,
                            "word_score_list": ["165,4,0.25", "101,4,0.25"]}})"));
}

TEST_F(KwsTest, ListensThroughSilenceWithoutQuittingOrRestarting) {
    EXPECT_TRUE(mProcessor->IsWordsDetected());
    // Forty chunks are more than twice the 17 after which the composite scene restarts, so a limit
    // of that kind would show here.
    for (int step = 0; step < 40; ++step) {
        Step({{kSil, 20}}, {});
        ASSERT_FALSE(mProcessor->CheckQuit());
        ASSERT_FALSE(mProcessor->CheckReset());
    }
}

TEST_F(KwsTest, UpdateConfThresTakesUpANewHighThreshold) {
    mMain.dynamic_word_conf_thres_ = 0.6f;
    EXPECT_EQ(Step(Ca(0.5f), {kCa}), "ca");
    // The new threshold of 0.6 has no effect until this call: the step above still matched at 0.5.
    mProcessor->UpdateConfThres();
    EXPECT_EQ(Step(Ca(0.5f), {kCa}), "");

    mProcessor->ReleaseProcessor();
    mProcessor->UpdateConfThres();
    // The fixture's own pointer is the last one left, so the released processor holds no share of
    // the resource, and the update after the release took none.
    EXPECT_EQ(mResource.use_count(), 1);
}

class KwsCompositeTest : public KwsTest {
protected:
    static constexpr int kFrameSamples = 160;

    KwsCompositeTest() {
        mInfo.fedFrames = 20;
        Start(kSceneWakeupComposite);
    }

    Json::Value Chunk(const Sounds& sounds, const std::vector<int32_t>& wordIds) {
        return ParseJson(Step(sounds, wordIds));
    }

    // Appends a steady level to the recent audio.
    void Hear(int frames, int16_t level) {
        // A constant level makes the energy easy to foresee: level 1000 gives 20 * log10(1000) =
        // 60, the value the energy test expects.
        const std::vector<int16_t> frame(kFrameSamples, level);
        while (frames-- > 0) {
            mAudio.PushBuf(reinterpret_cast<const unsigned char*>(frame.data()), kFrameSamples * sizeof(int16_t));
        }
        mInfo.reportAudio = &mAudio;
    }

    static std::vector<int> Position(const Json::Value& result) {
        return {result["word_start_frame"].asInt(), result["word_end_frame"].asInt(),
                result["word_end_to_end_frame"].asInt()};
    }

    Utils::SilenceBuf mAudio{300, kFrameSamples * sizeof(int16_t)};
};

TEST_F(KwsCompositeTest, EveryChunkGivesAResultAndAWakeupRestartsTheSearch) {
    EXPECT_EQ(Chunk(Ca(0.25f), {kFiller, kCa}), ParseJson(R"({
        "result_type": "unconfident", "word": "ca", "channel": 2, "DecoderId": 3, "decoder_trunk_cnt_decoded": 0,
        "word_start_frame": 4, "word_end_frame": 12, "word_end_to_end_frame": 8})"));
    EXPECT_FALSE(mProcessor->CheckReset());

    const Sounds beginning = {{kX, 4}, {275, 4}, {131, 4}, {475, 4}, {279, 4}};
    EXPECT_EQ(Chunk(beginning, {kXa}), ParseJson(R"({
        "result_type": "pre_wakeup", "word": "xa", "channel": 2, "DecoderId": 3, "decoder_trunk_cnt_decoded": 1})"));

    // Without audio there is no energy, and the frames are those of the path.
    mInfo.baseFrame = 3;
    EXPECT_EQ(Chunk(Ca(0.5f), {kCa}), ParseJson(R"({
        "result_type": "wakeup", "pinyin": "ca", "word": "Ca!", "score": 0.5, "energy": 0.0, "trigger_type": 2,
        "channel": 2, "DecoderId": 3, "trunk_cnt_decoded": 2, "decoder_trunk_cnt_decoded": 2,
        "word_start_frame": 4, "word_end_frame": 12, "word_end_to_end_frame": 0})"));
    EXPECT_TRUE(mProcessor->CheckReset());
    // Asking clears the request, so a caller must act on the first true.
    EXPECT_FALSE(mProcessor->CheckReset());

    const Json::Value last = Finish();
    EXPECT_EQ(last["channel"], 0);
    EXPECT_EQ(last["score"], 0.0);
    EXPECT_EQ(last["word_extra_info"]["word_start_frame"], 4);
}

TEST_F(KwsCompositeTest, LowThresholdReportIsNoWakeup) {
    mInfo.lowThresReport = true;
    const Json::Value low = Chunk(Ca(0.28f), {kCa});
    EXPECT_EQ(low["result_type"], "low_thres_report");
    EXPECT_EQ(low["score"].asFloat(), 0.28f);
    EXPECT_FALSE(mProcessor->CheckReset());
    EXPECT_FALSE(mProcessor->CheckQuit());
    EXPECT_EQ(Chunk({{kSil, 4}}, {})["result_type"], "unconfident");

    // That match moved the multimodal threshold to the word threshold of 0.3.
    EXPECT_EQ(Chunk(Ca(0.28f), {kCa})["result_type"], "unconfident");
    mProcessor->UpdateMultimodalConfThres();
    EXPECT_EQ(Chunk(Ca(0.28f), {kCa})["result_type"], "low_thres_report");
}

TEST_F(KwsCompositeTest, CloudReportNeedsBothItsSwitchAndItsThresholds) {
    mReport.cloud_thres_ = {{0.2f, 0}};
    EXPECT_FALSE(Chunk(Ca(0.25f), {kCa}).isMember("ReportResult"));

    mReport.cloud_switch_ = true;
    const Json::Value miss = Chunk(Ca(0.25f), {kCa});
    EXPECT_EQ(miss["ReportResult"], true);
    EXPECT_EQ(miss["ReportWord"], "Ca!");
    EXPECT_EQ(miss["report_type"], "tdnn");
    EXPECT_EQ(miss["report_with_wakeup"], false);
    EXPECT_EQ(miss["score"], 0.25);

    const Json::Value wakeup = Chunk({{kC, 4, 0.75f}, {kO, 4, 0.75f}, {kC, 4}, {kA, 4}}, {kCeo, kCa});
    EXPECT_EQ(wakeup["report_with_wakeup"], true);
    EXPECT_EQ(wakeup["score"], 0.5) << "the word's own, not the best";
}

TEST_F(KwsCompositeTest, PlacesTheWordInTheLastTwoSeconds) {
    // The path puts the word at baseFrame + 30 to baseFrame + 90, and places count from the start
    // of the last 200 fed frames. With 250 and 400 that is 280 - 200 = 80 to 340 - 200 = 140,
    // leaving 60 to the end. A word that starts one frame too early (169) or ends one too late
    // (311) does not fit, and the whole window of 0 to 200 is given instead.
    const struct {
        int baseFrame;
        int fedFrames;
        std::vector<int> position;
    } cases[] = {
        {0, 120, {30, 90, 30}},  {250, 400, {80, 140, 60}}, {170, 400, {0, 60, 140}},
        {169, 400, {0, 200, 0}}, {310, 400, {140, 200, 0}}, {311, 400, {0, 200, 0}},
    };
    Hear(300, 10);
    for (const auto& c : cases) {
        mInfo.baseFrame = c.baseFrame;
        mInfo.fedFrames = c.fedFrames;
        for (const float score : {0.25f, 0.5f}) {
            EXPECT_EQ(Position(Chunk({{kSil, 30}, {kC, 30, score}, {kA, 30, score}}, {kCa})), c.position)
                << "from frame " << c.baseFrame;
        }
    }
}

TEST_F(KwsCompositeTest, EnergyIsThatOfTheWordWheneverItIsSpoken) {
    // With baseFrame at fedFrames - 90 and the word at frames 30 to 70 of the path, the word spans
    // the stretch from 60 to 20 frames before the end. So 80 heard frames hold it, while 30 do not
    // and the energy is 0. The chunk and frame counters vary apart from the audio, because the
    // word must be found by counting back from the end.
    const struct {
        const char* name;
        int chunkCount;
        int fedFrames;
        int heardFrames;
        float energy;
    } cases[] = {
        {"at 1 s", 4, 100, 100, 60.0f},
        {"at 1 s, after silence that was not decoded", 4, 100, 250, 60.0f},
        {"at 10 s", 49, 1000, 1000, 60.0f},
        {"past 300 s, with a rebuilt pipeline", 1509, 200, 1000, 60.0f},
        {"soon after a report took the audio", 49, 1000, 80, 60.0f},
        {"too soon after it", 49, 1000, 30, 0.0f},
    };
    for (const auto& c : cases) {
        const int wordFrames = std::min(40, c.heardFrames - 20);
        mAudio.Clear();
        Hear(c.heardFrames - wordFrames - 20, 10);
        Hear(wordFrames, 1000);
        Hear(20, 10);
        mInfo.chunkCount = c.chunkCount;
        mInfo.fedFrames = c.fedFrames;
        mInfo.baseFrame = c.fedFrames - 90;
        const Json::Value result = Chunk({{kSil, 30}, {kC, 20}, {kA, 20}, {kSil, 8}}, {kCa});
        EXPECT_NEAR(result["energy"].asFloat(), c.energy, 0.01f) << c.name;
        EXPECT_EQ(result["word_end_to_end_frame"], 20) << c.name;
    }
}

TEST_F(KwsCompositeTest, RestartsAtOnceInSilenceAfterSpeechAndElseEverySeventeenChunks) {
    ASSERT_THAT(TransitionId(kCough), testing::AllOf(testing::Gt(20), testing::Lt(360)));
    // After speech, 13 frames of the cough are too few for a restart at once, and 14 are enough.
    Step({{kA, 4}, {kCough, 13}}, {});
    EXPECT_FALSE(mProcessor->CheckReset());
    Step({{kA, 4}, {kCough, 14}}, {});
    EXPECT_TRUE(mProcessor->CheckReset());

    // These chunks hold no speech, so the number of chunks alone brings the restart. The first
    // comes at 17 and not at 15, which shows that the restart above also set the count back.
    std::vector<int> restarts;
    for (int chunk = 1; chunk <= 40; ++chunk) {
        Step({{kCough, 20}}, {});
        if (mProcessor->CheckReset()) {
            restarts.push_back(chunk);
        }
    }
    EXPECT_THAT(restarts, ElementsAre(17, 34));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
