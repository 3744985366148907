/*
 * Feeds the matcher best paths built from lists of phone, frame count and score, and checks which
 * words it finds, with what score, and what it remembers for later steps. Settings such as the
 * graph cost switch take effect at the next step, whereas the high threshold stays as the matcher
 * took it up until a restart or an explicit update. Besides matches, a step can yield word
 * boundaries, a report decision, a low-threshold match or the beginning of the wake word, each
 * read through its own call.
 */
#include "postprocess/kaldi_score_matcher.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "dodaz_asr/scene.h"
#include "postprocess/step_fixture.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

constexpr float kRejected = 0.0f;

// The beginning of the default wake word, where the target word that the search put on the path is not to be found.
const Sounds kWakeWordBeginning = {{kX, 4}, {275, 4}, {131, 4}, {475, 4}, {279, 4}};

class MatcherTest : public StepFixture {
protected:
    MatcherTest() { Restart(kSceneWakeupNormal); }

    void Restart(int scene) {
        mResource->mScene = scene;
        mMatcher = std::make_unique<KaldiScoreMatcher>(mResource, mParams);
    }

    // High 0.6, mid 0.4 and low 0.2, for the multimodal threshold too.
    void RestartWithMovingThres(int scene) {
        // Set before Restart, because a new matcher takes up the high threshold when it is made.
        // The tests then use 0.3 for a miss above the low threshold, 0.5 for a near miss and 0.7
        // for a match.
        mMain.dynamic_word_conf_thres_ = mMain.multimodal_thres_0_ = 0.6f;
        mMain.dynamic_thres_1_ = mMain.multimodal_thres_1_ = 0.4f;
        mMain.tgt_words_word_conf_thres_ = 0.2f;
        Restart(scene);
    }

    int Match(const Sounds& sounds, const std::vector<int32_t>& wordIds = {kCa}) {
        const kaldi::Lattice path = MakePath(sounds);
        mInfo.bestPath = &path;
        return mMatcher->MatchTargetWords({mInfo, wordIds, mInfo.isFinal, mInfo.lowThresReport}, mResults, mUnconfNum);
    }

    float Score(const Sounds& sounds, int32_t wordId = kCa) {
        return Match(sounds, {wordId}) == 1 ? mResults[0].score : kRejected;
    }

    // One step for each score of kCa: "M" where it matches, "l" where only the low-threshold pass does, else ".".
    std::string Play(const std::vector<float>& scores) {
        std::string marks;
        for (const float score : scores) {
            marks += Match(Ca(score)) > 0 ? 'M' : mMatcher->IsLowThresReportSucc() ? 'l' : '.';
            mMatcher->ResetLowThresReportParam();
        }
        return marks;
    }

    WordsInfo Words() {
        WordsInfo info;
        mMatcher->GetWordsInfo(info);
        return info;
    }

    std::pair<bool, std::string> Report() const {
        std::pair<bool, std::string> report;
        mMatcher->NeedReport(report.first, report.second);
        return report;
    }

    std::unique_ptr<KaldiScoreMatcher> mMatcher;
    std::vector<MatchedWord> mResults;
    int mUnconfNum = -1;
};

TEST_F(MatcherTest, ScoresAWordByItsPhonesUnderTheDefaults) {
    // The mean row is (4 * 0.25 + 12 * 0.75) / 16 = 0.625, and the default threshold of 0.3 must
    // be exceeded, not just met. An inner silence of more than 100 frames splits the path into
    // spans, tried from the latest back. Within a span the last place of the word counts, even if
    // it fails where an earlier one would pass. Pronunciations go in order, so a second one with
    // 0.9 does not replace a first one with 0.5.
    const struct {
        const char* name;
        Sounds sounds;
        float score;
        int32_t wordId = kCa;
    } cases[] = {
        {"mean over the frames", {{kC, 4, 0.25f}, {kA, 12, 0.75f}}, 0.625f},
        {"score equal to the threshold", Ca(0.3f), kRejected},
        {"score just above it", Ca(0.3001f), 0.3001f},
        {"2-frame phone", {{kC, 2}, {kA, 8}}, kRejected},
        {"3-frame phone", {{kC, 3}, {kA, 8}}, 0.5f},
        {"51-frame consonant", {{kC, 51}, {kA, 8}}, kRejected},
        {"50-frame consonant", {{kC, 50}, {kA, 8}}, 0.5f},
        {"long vowel", {{kC, 4}, {kA, 200}}, 0.5f},
        {"101-frame inner silence", {{kC, 4}, {kSil, 101}, {kA, 4}}, kRejected},
        {"100-frame inner silence, not scored", {{kC, 4}, {kSil, 100, -9.0f}, {kA, 4}}, 0.5f},
        {"vowel at its threshold", {{kC, 4, 1.0f}, {kA, 4, 0.03f}}, 0.515f},
        {"vowel below it", {{kC, 4, 1.0f}, {kA, 4, 0.02f}}, kRejected},
        {"consonant at its threshold", {{kC, 4, -0.1f}, {kA, 4, 1.0f}}, 0.45f},
        {"consonant below it", {{kC, 4, -0.11f}, {kA, 4, 1.0f}}, kRejected},
        {"another phone in between", {{kC, 4}, {kE, 4}, {kA, 4}}, kRejected},
        {"among other phones", {{kE, 1, -9.0f}, {kC, 4}, {kA, 4}, {kO, 1, -9.0f}}, 0.5f},
        {"last place in a span", {{kC, 4, 0.9f}, {kA, 4, 0.9f}, {kC, 4}, {kA, 4}}, 0.5f},
        {"last place, though it fails", {{kC, 4}, {kA, 4}, {kC, 2}, {kA, 4}}, kRejected},
        {"latest span", {{kC, 4, 0.9f}, {kA, 4, 0.9f}, {kSil, 101}, {kC, 4}, {kA, 4}}, 0.5f},
        {"earlier span if the latest fails", {{kC, 4}, {kA, 4}, {kSil, 101}, {kC, 2}, {kA, 4}}, 0.5f},
        {"second pronunciation", {{kC, 4}, {kO, 4}}, 0.5f, kCeo},
        {"first pronunciation wins", {{kC, 4}, {kE, 4}, {kO, 4}, {kC, 4, 0.9f}, {kO, 4, 0.9f}}, 0.5f, kCeo},
        {"no target", {{kE, 4}, {kO, 4}}, kRejected, kFiller},
        {"no pronunciation", Ca(0.5f), kRejected, kUnspoken},
        {"no text", Ca(0.5f), kRejected, kUnspelt},
    };
    for (const auto& c : cases) {
        Restart(kSceneWakeupNormal);
        EXPECT_FLOAT_EQ(Score(c.sounds, c.wordId), c.score) << c.name;
    }
}

TEST_F(MatcherTest, ARunThatAForkCutsShortIsNeitherListedNorShown) {
    // The fork lies in the third frame of the vowel, after the silence and the consonant have ended. The vowel stays a
    // run of the path, but where it ends is unknown.
    kaldi::Lattice forked = MakePath(Ca(0.5f));
    // State 10 follows 4 frames of silence, 4 of the consonant and 2 of the vowel. Match can't be
    // used here, since it builds its own path, without a fork.
    forked.AddArc(10, forked.Arcs(10)[0]);
    mInfo.bestPath = &forked;
    EXPECT_EQ(mMatcher->MatchTargetWords({mInfo, {kCa}, mInfo.isFinal, mInfo.lowThresReport}, mResults, mUnconfNum), 0);
    EXPECT_THAT(mMatcher->GetPhoneList(), ElementsAre(kC));
    EXPECT_THAT(Words().boundary, FieldsAre(4, 8));
    EXPECT_THAT(mMatcher->GetRunTexts(), ElementsAre("1,4,0.50", "165,4,0.50"));
}

TEST_F(MatcherTest, FollowsTheSettingsAndTheGraphSet) {
    mInfo.isFinal = true;
    EXPECT_EQ(Play({0.37f, 0.39f}), ".M");

    mMain.graph_cost_enable_ = true;
    EXPECT_EQ(Score(Ca(0.75f)), 0.625f);

    mResource->mVocabSize = 0;
    EXPECT_EQ(Score(Ca(0.75f)), kRejected);
    mResource->mVocabSize = 5;
    mResource->mVocabStartId = kCa + 1;
    EXPECT_EQ(Score(Ca(0.75f)), kRejected);

    SetVocabulary({{"a", {{kA}}}});
    EXPECT_EQ(Match({{kA, 8, 0.75f}}), 0) << "a path of one run";
    EXPECT_EQ(Match({{kSil, 1}, {kA, 8, 0.75f}}), 1);
}

TEST_F(MatcherTest, UnconfidentPhonesAreLimitedInNumberAndInShare) {
    const Sounds oneWeakOfThree = {{kC, 4, 0.75f}, {kE, 4, 0.0f}, {kO, 4, 0.75f}};
    // The weak vowel scores 0, below its threshold of 0.03, while the mean is still (0.75 + 0 +
    // 0.75) / 3 = 0.5. A limit of 1 admits it, provided the divisor times 1 does not exceed the 3
    // phones: 3 passes and 4 fails. A divisor of 0 sets no share limit.
    const struct {
        int limit;
        int divisor;
        float score;
    } cases[] = {{0, 1, kRejected}, {1, 1, 0.5f}, {1, 0, 0.5f}, {1, 3, 0.5f}, {1, 4, kRejected}};
    for (const auto& c : cases) {
        mMain.tgt_words_unconf_phone_num_thres_ = c.limit;
        mMain.tgt_words_unconf_phone_num_relative_thres_ = c.divisor;
        EXPECT_EQ(Score(oneWeakOfThree, kCeo), c.score) << c.limit << ", " << c.divisor;
    }
    EXPECT_EQ(mUnconfNum, 1);
}

TEST_F(MatcherTest, ReportsEveryMatchInOrderAndKeepsThemOverAStepWithoutWords) {
    mMain.mode_hotword_thres_.resize(3);
    mMain.mode_hotword_thres_[kCa].word = 0.9f;  // The first word's threshold serves the step.
    const Sounds both = {{kC, 4, 0.75f}, {kO, 4, 0.75f}, {kC, 4}, {kA, 4}};

    EXPECT_EQ(Match(both, {kCeo, kFiller, kCa, kCa}), 3);
    EXPECT_EQ(Match(both, {}), 0);
    EXPECT_THAT(mResults, ElementsAre(FieldsAre("ceo", 0.75f), FieldsAre("ca", 0.5f), FieldsAre("ca", 0.5f)));
    // kCa now leads, and its threshold of 0.9 rejects both words, even kCeo at 0.75. In the first
    // call kCeo led, which let kCa through at 0.5. This step has words, so the old results are
    // emptied.
    EXPECT_EQ(Match(both, {kCa, kCeo}), 0);
    EXPECT_THAT(mResults, IsEmpty());
}

TEST_F(MatcherTest, LanguageDecidesWhichPhonesBoundTheSpeech) {
    const Sounds sounds = {{kSil, 4}, {kCough, 4}, {kC, 4}, {kA, 4}, {kHum, 4}, {kSil, 4}};
    Match(sounds);
    EXPECT_THAT(Words().boundary, FieldsAre(8, 20));
    EXPECT_THAT(mMatcher->GetPhoneList(), ElementsAre(kC, kA, kHum));

    mParams->language_type_ = kLanguageEnglish;
    Restart(kSceneWakeupNormal);
    Match(sounds);
    EXPECT_THAT(Words().boundary, FieldsAre(4, 20));
}

TEST_F(MatcherTest, DrawnOutSpecialPhoneCountsAsItsLastTenFrames) {
    // Cut to 10 frames, the phone gives (10 * 1.0 + 10 * 0.25) / 20 = 0.625; uncut, 30 frames give
    // 32.5 / 40 = 0.8125. In these rows kX is cut from 11 frames on in scenes 405 and 407, and kS
    // from 13 in scene 401 with the English switch. The cut comes before the limit on consonant
    // length: 60 frames of kS pass with the switch and are rejected without it.
    const struct {
        int scene;
        float englishSwitch;
        int phone;
        int frames;
        float score;
        int startFrame;
    } cases[] = {
        {405, 0, kX, 30, 0.625f, 20},    {407, 0, kX, 11, 0.625f, 1},  {405, 0, kX, 10, 0.625f, 0},
        {408, 0, kX, 30, 0.8125f, 0},    {405, 1, kS, 30, 0.8125f, 0}, {401, 1, kS, 13, 0.625f, 3},
        {401, 1, kS, 12, 14.5f / 22, 0}, {401, 0, kS, 30, 0.8125f, 0}, {401, 1, kS, 60, 0.625f, 50},
        {401, 0, kS, 60, kRejected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - cases);
        mMain.eng_params_[2] = c.englishSwitch;
        Restart(c.scene);
        EXPECT_FLOAT_EQ(Score({{c.phone, c.frames, 1.0f}, {kA, 10, 0.25f}}, c.phone == kX ? kXa : kSa), c.score);
        EXPECT_EQ(Words().boundary.startFrame, c.startFrame);
    }
}

TEST_F(MatcherTest, EveryScoringMovesTheStartAgainButNeverPastTheEnd) {
    Restart(kSceneWakeupComposite);
    const Sounds drawnOut = {{kX, 30}, {kA, 20}};
    // Each scoring of kXa cuts 30 - 10 = 20 frames, so listing the word twice puts the start at
    // 40. Three times would put it at 60, which is held at the end of the speech, 50.
    Match(drawnOut, {kXa, kXa});
    EXPECT_THAT(Words().boundary, FieldsAre(40, 50));
    Match(drawnOut, {kXa, kXa, kXa});
    EXPECT_THAT(Words().boundary, FieldsAre(50, 50));
}

TEST_F(MatcherTest, NearMissLowersTheThresholdFourStepsLater) {
    // A near miss lies above the mid threshold of 0.4 and below the high one of 0.6. After 0.5 at
    // step 1, the next three steps still fail at 0.3, and step 5 matches because the threshold has
    // dropped. A second near miss at step 3 puts that off to step 7.
    const struct {
        const char* name;
        int scene;
        std::vector<float> scores;
        const char* marks;
    } cases[] = {
        {"near miss", 401, {0.5f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, "....MM"},
        {"at the mid threshold", 401, {0.4f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, "......"},
        {"a second one starts over", 401, {0.5f, 0.3f, 0.5f, 0.3f, 0.3f, 0.3f, 0.3f}, "......M"},
        {"a match cancels", 401, {0.5f, 0.7f, 0.3f, 0.3f, 0.3f, 0.3f}, ".M...."},
        {"a match lowers at once", 405, {0.3f, 0.7f, 0.3f}, ".MM"},
        {"but not in scene 408", 408, {0.3f, 0.7f, 0.3f}, ".M."},
    };
    for (const auto& c : cases) {
        RestartWithMovingThres(c.scene);
        EXPECT_EQ(Play(c.scores), c.marks) << c.name;
    }
}

TEST_F(MatcherTest, OnlyStepsWithWordsCountDownAndAnUpdateRaisesAgain) {
    RestartWithMovingThres(kSceneWakeupNormal);
    Play({0.5f});
    Match(Ca(0.3f), {});
    // The call without words does not count towards the wait, but this one does, although the
    // filler has nothing to match. It and two steps at 0.3 use up the wait, and the third matches.
    Match(Ca(0.3f), {kFiller});
    EXPECT_EQ(Play({0.3f, 0.3f, 0.3f}), "..M");
    mMatcher->UpdateHighConfThres();
    EXPECT_EQ(Play({0.3f, 0.7f}), ".M");
}

TEST_F(MatcherTest, LowThresholdPassHasAMovingThresholdOfItsOwn) {
    RestartWithMovingThres(kSceneWakeupCompositeE2E);
    // With both main thresholds at 0.9, a score of 0.7 is neither a match nor a near miss for the
    // main pass, so the marks below come from the low-threshold pass alone.
    mMain.dynamic_word_conf_thres_ = mMain.dynamic_thres_1_ = 0.9f;
    mMatcher->UpdateHighConfThres();
    EXPECT_EQ(Play({0.7f}), ".");

    mInfo.lowThresReport = true;
    EXPECT_EQ(Play({0.3f, 0.7f, 0.3f}), ".ll");
    EXPECT_THAT(mResults, ElementsAre(FieldsAre("ca", 0.3f)));
    mMatcher->UpdateMultimodalHighConfThres();
    EXPECT_EQ(Play({0.5f, 0.3f, 0.3f, 0.3f, 0.3f}), "....l");
}

TEST_F(MatcherTest, ReportPassOverrulesTheMainPassWhereItScores) {
    // Where the report pass scores the word, its own threshold decides: 0.25 is reported over 0.2,
    // and a match of 0.5 is not over 0.6. In the last row the vowel at 0.5 fails the report
    // threshold of 0.9, so the report pass has no score and the decision of the main pass stands.
    const struct {
        const char* name;
        int scene;
        float reportThres;  // 0 for no report set.
        float reportVowelThres;
        float score;
        std::pair<bool, std::string> report;
    } cases[] = {
        {"match", 401, 0, 0, 0.5f, {true, "ca"}},
        {"miss", 401, 0, 0, 0.25f, {false, ""}},
        {"match in scene 407", 407, 0, 0, 0.5f, {false, "ca"}},
        {"and with cloud thresholds", 407, 0.4f, 0, 0.5f, {true, "ca"}},
        {"miss worth a report", 401, 0.2f, 0, 0.25f, {true, "ca"}},
        {"match not worth one", 401, 0.6f, 0, 0.5f, {false, "ca"}},
        {"match that fails a report phone", 401, 0.6f, 0.9f, 0.5f, {true, "ca"}},
    };
    for (const auto& c : cases) {
        mReport.repeat_chunk_num_thres_ = c.reportThres > 0 ? 1 : ScoreJudgeParams::kUnset;
        mReport.cloud_switch_ = c.reportThres > 0;
        mReport.cloud_thres_ = {{c.reportThres, 0}};
        mReport.dynamic_word_conf_thres_ = c.reportThres;
        mReport.tgt_words_vowel_phone_conf_thres_ = c.reportVowelThres;
        Restart(c.scene);
        Match(Ca(c.score));
        EXPECT_EQ(Report(), c.report) << c.name;
    }
    Match(Ca(0.5f), {});
    EXPECT_THAT(Report(), FieldsAre(false, ""));
}

TEST_F(MatcherTest, ReportPassMovesNoThreshold) {
    mReport.cloud_switch_ = true;
    mReport.cloud_thres_ = {{0.1f, 0}};
    RestartWithMovingThres(kSceneWakeupComposite);
    EXPECT_EQ(Play({0.3f, 0.3f}), "..");
    EXPECT_TRUE(Report().first);
}

TEST_F(MatcherTest, BeginningOfTheWakeWordIsToldOncePerTimeOut) {
    const auto listen = [this](int chunks) {
        std::string marks;
        while (chunks-- > 0) {
            Match(kWakeWordBeginning);
            marks += mMatcher->IsPreWakeupSucc() ? 'P' : '.';
        }
        return marks;
    };
    Restart(kSceneWakeupCompositePhone);
    EXPECT_EQ(listen(2), "..");

    RestartWithMovingThres(kSceneWakeupComposite);
    // Told at chunk 1, the beginning is told again at chunk 6, five chunks later. Chunk 7 falls
    // inside the new wait, so the P that follows a near miss or a match below shows that either
    // one ends the wait.
    EXPECT_EQ(listen(7), "P....P.");
    for (const float nearMissOrMatch : {0.5f, 0.7f}) {
        Play({nearMissOrMatch});
        EXPECT_EQ(listen(2), "P.");
    }
    mMatcher->ResetPreWakeupParam();
    mMain.dynamic_thres_3_ = 0.5f;
    EXPECT_EQ(listen(1), ".");
}

TEST_F(MatcherTest, HostMayRaiseTheThresholdDuringARun) {
    LocalAsrEngineParams engineRecord;
    mMatcher = std::make_unique<KaldiScoreMatcher>(mResource, engineRecord.MakeWorkingCopy());
    EXPECT_EQ(Play({0.5f}), "M");

    std::atomic<bool> done = false;
    std::thread host([&] {
        for (int i = 0; i <= 200; ++i) {
            // The list of word thresholds alternates between empty and three entries, so a step
            // that read it during the change would meet a list being resized. The high threshold
            // climbs from 0.4 to 0.4 + 200 / 500 = 0.8, below the 0.9 played meanwhile and between
            // the 0.79 and 0.81 tried at the end.
            engineRecord.judge_params_.mode_hotword_thres_.assign(i % 2 * 3, {});
            engineRecord.judge_params_.dynamic_word_conf_thres_ = 0.4f + static_cast<float>(i) / 500;
            engineRecord.Publish();
            mMatcher->UpdateHighConfThres();
        }
        done = true;
    });
    while (!done) {
        Play({0.9f});
    }
    host.join();
    EXPECT_EQ(Play({0.79f, 0.81f}), ".M");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
