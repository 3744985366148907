/*
 * Checks how raw network outputs become the JSON results of a single-channel and a batch
 * post-processor. The outputs pass through a softmax, the likeliest class with a word is picked,
 * and its score is held against that class's wake threshold and a separate report threshold. Both
 * processors share one parameter object, which the tests change between steps. Malformed steps
 * must give a plain negative result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "postprocess/mxc_post_processor.h"
#include "postprocess/phone_post_processor.h"
#include "postprocess/step_fixture.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

constexpr float kNever = -1000.0f;  // An output whose probability is 0 as a float.

class E2ETest : public testing::Test {
protected:
    // Class 0 carries no word. One and Two wake above different scores, so a score between 0.5 and
    // 0.75 shows whether the threshold of the right class was used.
    E2ETest() {
        mConf.out_judges_ = {{0, "", "", 0.0}, {1, "One", "yi1", 0.5}, {2, "Two", "er4", 0.75}};
        mSingle.InitProcessor(nullptr, mParams);
        mBatch.SetDataChannelNum(2);
        mBatch.InitProcessor(nullptr, mParams);
    }

    // The string starts as stale text, so a processor that left it untouched could not pass as one
    // that gives an empty result.
    static std::string Text(PostProcessor& processor, std::vector<float> outputs) {
        PostProcessInfo info;
        info.channel = 4;
        info.chunkCount = 7;
        info.decoderId = 3;
        info.nnetOutputs = std::move(outputs);
        std::string out = "stale";
        processor.PostProcess(info, out);
        return out;
    }

    Json::Value Single(std::vector<float> outputs) { return ParseJson(Text(mSingle, std::move(outputs))); }
    Json::Value Batch(std::vector<float> outputs) { return ParseJson(Text(mBatch, std::move(outputs))); }

    // Outputs that give class 1 this probability.
    static std::vector<float> One(float probability) {
        // The logarithms undo the softmax: for 0.4 the exponentials are 0.6, 0.4 and 0, which
        // already sum to 1.
        return {std::log(1 - probability), std::log(probability), kNever};
    }

    std::shared_ptr<LocalAsrEngineParams> mParams = std::make_shared<LocalAsrEngineParams>();
    VeLqConfParams& mConf = mParams->e2e_decoder_conf_;
    PhonePostProcessor mSingle;
    MxcPostProcessor mBatch;
};

TEST_F(E2ETest, LikeliestWordClassWakesAboveItsOwnThreshold) {
    // For 2, 1, 0 the exponentials 7.389, 2.718 and 1 sum to 11.107, and 2.718 / 11.107 is 0.2447.
    // Adding 1000 to each output must not change that, although exp(1002) overflows. The
    // comparison is strict, so 0.5 does not wake at a threshold of 0.5.
    const struct {
        const char* name;
        std::vector<float> outputs;
        double score;
        const char* best;
        const char* type;
    } cases[] = {
        {"a class without a word is passed over", {2, 1, 0}, 0.2447, "One", "unconfident"},
        {"large outputs", {1002, 1001, 1000}, 0.2447, "One", "unconfident"},
        {"above the threshold", {1, 2, 0}, 0.6652, "One", "wakeup"},
        {"below a higher one", {1, 0, 2}, 0.6652, "Two", "unconfident"},
        {"a tie, at the threshold", {kNever, 3, 3}, 0.5, "One", "unconfident"},
        {"no number", {0, std::numeric_limits<float>::quiet_NaN(), 0}, 0.0, "", "unconfident"},
    };
    for (const auto& c : cases) {
        const Json::Value result = Single(c.outputs);
        EXPECT_NEAR(result["score"].asDouble(), c.score, 0.00005) << c.name;
        EXPECT_EQ(result["ReportWord"], c.best) << c.name;
        EXPECT_EQ(result["result_type"], c.type) << c.name;
    }
}

TEST_F(E2ETest, SingleChannelResultIsFlat) {
    EXPECT_EQ(Single({kNever, kNever, 0}), ParseJson(R"({
        "result_type": "wakeup", "word": "Two", "pinyin": "er4", "score": 1.0, "trunk_cnt_decoded": 7, "channel": 4,
        "ReportResult": true, "ReportWord": "Two"})"));
    EXPECT_EQ(Single({0, kNever, 0}), ParseJson(R"({
        "result_type": "unconfident", "score": 0.5, "channel": 4, "ReportResult": false, "ReportWord": "Two"})"));
}

TEST_F(E2ETest, SingleChannelReportsByTheDeltaAndKeepsItsPeak) {
    // The report threshold is the wake threshold of 0.5 plus the delta: -0.2 makes it 0.3, and
    // 0.45 makes it 0.95, so 0.9 wakes without a report. With -0.5 the sum is 0, yet 0.4 must not
    // be reported while 0.6 is.
    const struct {
        double delta;
        float probability;
        bool report;
    } cases[] = {{-0.2, 0.4f, true}, {-0.2, 0.2f, false}, {0.45, 0.9f, false}, {-0.5, 0.6f, true}, {-0.5, 0.4f, false}};
    for (const auto& c : cases) {
        mConf.e2e_report_delta_ = c.delta;
        EXPECT_EQ(Single(One(c.probability))["ReportResult"], c.report) << c.delta << ", " << c.probability;
    }
    EXPECT_FLOAT_EQ(mSingle.GetScore(), 0.9f);
    mSingle.InitProcessor(nullptr, mParams);
    EXPECT_EQ(mSingle.GetScore(), 0.0f);
}

TEST_F(E2ETest, BatchResultHasAnEntryForEachChannel) {
    mParams->e2e_cloud_thres_ = {0.0f, 0.5f};
    // The outputs lie one channel after the other, three each. One scores 0.5, which does not wake
    // but reaches its cloud threshold of 0.5. Two has no entry in the cloud list, and its result
    // carries no report fields.
    EXPECT_EQ(Batch({0, 0, kNever, kNever, kNever, 0}), ParseJson(R"({
        "BatchNum": 2, "DecoderId": 3, "decoder_trunk_cnt_decoded": 7, "BatchResultInfo": [
            {"result_type": "unconfident", "score": 0.5, "channel": 4,
             "report_with_wakeup": 0, "report_type": "e2e", "ReportResult": true, "ReportWord": "One"},
            {"result_type": "wakeup", "word": "Two", "pinyin": "er4", "score": 1.0, "channel": 5,
             "trunk_cnt_decoded": 7, "trigger_type": 2}]})"));
}

TEST_F(E2ETest, MalformedStepAfterAWakeupNeitherWakesNorReports) {
    const struct {
        const char* name;
        int classNum;
        int lastClass;
        size_t outputsPerChannel;
    } cases[] = {
        {"no outputs", 3, 2, 0},         {"too few", 3, 2, 2},
        {"too many", 3, 2, 6},           {"no classes", 0, 2, 0},
        {"too many classes", 51, 2, 51}, {"negative class count", -1, 2, 3},
        {"class too high", 3, 3, 3},     {"negative class", 3, -1, 3},
    };
    // A score of 0 reaches both report thresholds of class 0, which stands for no word.
    mParams->e2e_cloud_thres_ = {0.0f, 0.5f, 0.5f};
    mConf.out_judges_[0].threshold = 0.0;
    mConf.e2e_report_delta_ = -0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row first returns to a valid set-up and wakes both processors, so that anything
        // left over from that step would show in the refused one.
        mConf.E2EOutDimension = 3;
        mConf.out_judges_[2].index = 2;
        ASSERT_EQ(Single({0, 9, 0})["result_type"], "wakeup");
        ASSERT_EQ(Batch({0, 9, 0, 0, 9, 0})["BatchResultInfo"][1]["report_with_wakeup"], 1);

        Testing::LogCapture log;
        mConf.E2EOutDimension = c.classNum;
        mConf.out_judges_[2].index = c.lastClass;
        // The single result joins the two batch entries so that one loop checks all three. The
        // refusal is logged once per processor, not per channel, hence the count of 2.
        Json::Value results = Batch(std::vector<float>(2 * c.outputsPerChannel))["BatchResultInfo"];
        results.append(Single(std::vector<float>(c.outputsPerChannel)));
        ASSERT_EQ(results.size(), 3u);
        for (const Json::Value& result : results) {
            EXPECT_EQ(result["result_type"], "unconfident");
            EXPECT_EQ(result["ReportResult"], false);
        }
        EXPECT_EQ(log.Count("PostProcess info para invalid"), 2u);
    }
}

TEST_F(E2ETest, RefusedFirstStepStillListsEveryChannel) {
    mBatch.SetDataChannelNum(3);
    EXPECT_EQ(Batch({0, 9})["BatchResultInfo"].size(), 3u);
}

TEST_F(E2ETest, BestClassWithoutAJudgeInItsPlaceGivesNoResult) {
    // The judge for class 2 sits at position 0, so the list has nothing at position 2, the place
    // that belongs to the winning class.
    mConf.out_judges_ = {{2, "Two", "er4", 0.5}};
    EXPECT_EQ(Text(mSingle, {0, 0, 9}), "");
    EXPECT_EQ(Text(mBatch, {0, 0, 9, 0, 0, 9}), "");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
