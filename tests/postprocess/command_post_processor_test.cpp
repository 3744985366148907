/*
 * Tests the post-processor for spoken commands in the incoming-call and call-answer scenes. Each
 * test feeds made-up paths of phones and word ids step by step, then looks at the middle text, at
 * whether the processor wants to quit or to restart the search, or at the final JSON. The
 * processor keeps counts between steps, so the order of calls within a test matters. Thresholds
 * are changed through the fixture's settings.
 */
#include <gmock/gmock.h>

#include "dodaz_asr/scene.h"
#include "postprocess/step_fixture.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

class CommandTest : public StepFixture {
protected:
    CommandTest() { Start(kSceneIncomingCall); }

    // The number of steps on the same path after which `question` is first answered with true, or 0.
    int StepsUntil(bool (PostProcessor::*question)(), const Sounds& sounds, const std::vector<int32_t>& wordIds) {
        // Stops at the first true answer, so the counts in the processor carry on from there into
        // the next call.
        for (int steps = 1; steps <= 40; ++steps) {
            Step(sounds, wordIds);
            if (((*mProcessor).*question)()) {
                return steps;
            }
        }
        return 0;
    }

    // The word of scene 6's result when the phrase was heard, or the result type if there is none.
    std::string Answer(const std::string& phrase, const Sounds& sounds) {
        mMain.dynamic_word_conf_thres_ = 0.1f;
        // Any phrase is spelt with the same two phones, so the sounds from Ca match whichever
        // phrase is being tested. The middle result still shows the phrase as it was heard, and
        // respelling and thresholds show in the final result.
        SetVocabulary({{phrase, {{kC, kA}}}});
        Start(kSceneCallAnswer);
        EXPECT_EQ(Step(sounds, {1}), phrase);
        const Json::Value result = Finish();
        return (result["result_type"] == "raw" ? result["result"][0]["word"] : result["result_type"]).asString();
    }
};

TEST_F(CommandTest, MiddleResultHasAllCommandsAndFinalResultTheLast) {
    EXPECT_EQ(Step({{kC, 4}, {kO, 4}, {kC, 4, 0.75f}, {kA, 4, 0.75f}}, {kCeo, kFiller, kCa}), "ceoca");
    EXPECT_EQ(Finish(), ParseJson(R"({"result_type": "raw", "result": [{"word": "ca", "confidence": 0.75}]})"));

    EXPECT_EQ(Step(Ca(0.25f), {kCa}), "");
    EXPECT_EQ(Finish(), ParseJson(R"({"result_type": "unconfident"})"));
}

TEST_F(CommandTest, QuitsWhenTheSameWordHasEndedEnoughStepsInARow) {
    mMain.repeat_chunk_num_thres_ = 3;
    // A long wait for new words keeps the other reason to quit, unchanging phones, out of this
    // test.
    mParams->new_words_wait_time_ms_ = 60000;
    const Sounds co = {{kC, 4}, {kO, 4}};
    Step(co, {kCeo});
    Step(co, {kCeo});
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, Ca(0.5f), {kCa}), 3);
    // A step in which the word is not confident enough breaks the row, so three more are needed
    // afterwards. A limit of -1 turns the check off.
    Step(Ca(0.25f), {kCa});
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, Ca(0.5f), {kCa}), 3);

    mMain.repeat_chunk_num_thres_ = -1;
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, Ca(0.5f), {kCa}), 0);
}

TEST_F(CommandTest, QuitsWhenThePhonesStopChanging) {
    // The first step brings something new and the next 30 do not.
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, {{kSil, 20}}, {}), 1 + 30);

    // Once there are words the wait is shorter, and longer or better phones are nothing new.
    Step({{kE, 3, 0.1f}, {kO, 3}}, {kFiller});
    EXPECT_FALSE(mProcessor->CheckQuit());
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, {{kE, 4}, {kO, 9}}, {kFiller}), 5);
}

TEST_F(CommandTest, ARunThatAForkCutsShortIsANewPhone) {
    // The fork lies in the vowel: the path is a silence, a consonant and the start of a vowel.
    kaldi::Lattice forked = MakePath(Ca(0.5f));
    // A second arc out of the same state makes the path ambiguous, and reading stops there.
    forked.AddArc(10, forked.Arcs(10)[0]);
    const Sounds consonant = {{kSil, 4}, {kC, 4}};
    const Testing::LogCapture log;
    for (int step = 0; step < 40; ++step) {
        // The vowel appears and vanishes in turn, so each step differs from the last. That holds
        // off the quit for all 40 steps, although 31 equal ones would be enough.
        step % 2 == 0 ? Step(consonant, {}) : Step(forked);
        EXPECT_FALSE(mProcessor->CheckQuit()) << step;
    }
    EXPECT_TRUE(log.Contains("arc not only"));
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckQuit, consonant, {}), 1 + 30);
}

TEST_F(CommandTest, RestartsTheSearchInSilenceAtMostEverySixteenSteps) {
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckReset, {{kA, 4}, {kSil, 14}}, {}), 17);
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckReset, {{kSil, 14}}, {}), 16);
    // Only the silence at the end counts: 13 frames are too few, whatever came before. These 40
    // steps without a restart use up the waiting time, so the next call succeeds at its first
    // step.
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckReset, {{kSil, 14}, {kCough, 4}, {kSil, 13}}, {}), 0);
    EXPECT_EQ(StepsUntil(&PostProcessor::CheckReset, {{kSil, 14}}, {}), 1);
}

TEST_F(CommandTest, CallAnswerPhrasesAreRespeltAndHeldToTheirThresholds) {
    // The pairs enclose each limit from both sides. 汽车接听 has no limit of its own and needs just
    // the 0.1 that Answer sets.
    const struct {
        const char* phrase;
        float score;
        const char* answer;
    } cases[] = {
        {"派的接听", 0.31f, "PAD接听"},   {"派的接听", 0.29f, "unconfident"}, {"手接听", 0.35f, "手机接听"},
        {"手接听", 0.34f, "unconfident"}, {"挂断电话", 0.31f, "unconfident"}, {"挂断电话", 0.32f, "挂断电话"},
        {"汽车接听", 0.11f, "汽车接听"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Answer(c.phrase, Ca(c.score)), c.answer) << c.phrase << " at " << c.score;
    }

    mMain.tgt_words_unconf_phone_num_thres_ = 1;
    // With equal lengths the scores average (1.8 + 0.0) / 2 = 0.9, far above the limit of 0.35, so
    // the refusal comes from the one weak phone. The same sounds pass when the phrase is already
    // 手机接听.
    const Sounds weakVowel = {{kC, 4, 1.8f}, {kA, 4, 0.0f}};
    EXPECT_EQ(Answer("手接听", weakVowel), "unconfident");
    EXPECT_EQ(Answer("手机接听", weakVowel), "手机接听");
}

TEST_F(CommandTest, EachCallAnswerPhraseHasItsOwnSetting) {
    const std::pair<const char*, float&> settings[] = {
        {"接听电话", mParams->phone_answer_thres_},   {"挂断电话", mParams->hang_up_thres_},
        {"音箱接听", mParams->speaker_answer_thres_}, {"电视接听", mParams->tv_answer_thres_},
        {"平板接听", mParams->tablet_answer_thres_},  {"语音接听", mParams->voice_answer_thres_},
        {"PAD接听", mParams->pad_answer_thres_},      {"灵镜接听", mParams->lingjing_answer_thres_},
        {"手机接听", mParams->mobile_answer_thres_},
    };
    for (const auto& [phrase, thres] : settings) {
        EXPECT_EQ(Answer(phrase, Ca(0.5f)), phrase);
        // The pair holds a reference, so this changes the live setting. It stays at 0.6 for the
        // later phrases, and one that shared the setting would then fail its first check.
        thres = 0.6f;
        EXPECT_EQ(Answer(phrase, Ca(0.5f)), "unconfident") << phrase;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
