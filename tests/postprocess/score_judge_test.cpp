/*
 * Checks which threshold the two score judges answer with, depending on the match switches, the
 * word and the lists that are filled. The parameter sets and rows hold numbered values, so a wrong
 * answer shows at once which set, row and field it was taken from. The judges are built with the
 * fixture, before a test changes mMain or mReport, and still have to see those changes. Check
 * therefore runs both update methods before it asks anything.
 */
#include <gtest/gtest.h>

#include "postprocess/mxc_score_judge.h"
#include "postprocess/phone_score_judge.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// The three switches are, in order: final stage, multimodal, report.
constexpr MatchExtraInfo kPlain{false, false, false};
constexpr MatchExtraInfo kFinal{true, false, false};
constexpr MatchExtraInfo kMultimodal{false, true, false};
constexpr MatchExtraInfo kFinalMultimodal{true, true, false};
constexpr MatchExtraInfo kReport{false, false, true};
constexpr MatchExtraInfo kFinalReport{true, false, true};

// Every value tells where it came from: its tens name the set or row, its units the field.
ScoreJudgeParams NumberedSet(int tens) {
    // NumberedSet(10) has 11 to 13 for the vowel, consonant and word thresholds, 14 to 16 for the
    // same three in the final stage, 17 and 18 for the unconfident phones and 19 for multimodal.
    ScoreJudgeParams set;
    set.tgt_words_vowel_phone_conf_thres_ = tens + 1;
    set.tgt_words_consonant_phone_conf_thres_ = tens + 2;
    set.dynamic_word_conf_thres_ = tens + 3;
    set.tgt_words_final_vowel_phone_conf_thres_ = tens + 4;
    set.tgt_words_final_consonant_phone_conf_thres_ = tens + 5;
    set.tgt_words_final_word_conf_thres_ = tens + 6;
    set.tgt_words_unconf_phone_num_thres_ = tens + 7;
    set.tgt_words_unconf_phone_num_relative_thres_ = tens + 8;
    set.multimodal_thres_0_ = tens + 9;
    return set;
}

HotWordThres NumberedRow(float tens) {
    // Same order of units as in a set, but a row ends at 7: it has neither a relative count nor a
    // multimodal threshold.
    return {tens + 1, tens + 2, tens + 3, tens + 4, tens + 5, tens + 6, static_cast<uint32_t>(tens) + 7};
}

struct Answers {
    MatchExtraInfo switches;
    int32_t wordId;
    std::vector<float> expected;  // The vowel, consonant and word thresholds and the unconfident phones.
};

class ScoreJudgeTest : public testing::Test {
protected:
    static void Check(ScoreJudge& judge, const std::vector<Answers>& rows) {
        judge.UpdateHighConfThres();
        judge.UpdateMultimodalHighConfThres();
        for (const Answers& row : rows) {
            judge.SetMatchInfo(row.switches);
            const Word word{row.wordId, true};
            // Phone 100 is in no phone map of these tests, so the answers come from the sets and
            // rows. The second argument asks for a consonant.
            const std::vector<float> answers = {judge.GetPhoneThres(100, false, word),
                                                judge.GetPhoneThres(100, true, word), judge.GetConfThres(word.id, 0),
                                                static_cast<float>(judge.GetUnconfNumThres(word))};
            // The row's index comes from its address, which works because the loop takes the rows
            // by reference.
            EXPECT_EQ(answers, row.expected) << "row " << &row - rows.data();
        }
    }

    ScoreJudgeParams mMain = NumberedSet(10);
    ScoreJudgeParams mReport = NumberedSet(20);
    MXCScoreJudge mMxc{mMain, mReport};
    PhoneScoreJudge mPhone{mMain, mReport};
};

TEST_F(ScoreJudgeTest, WithoutListsTheSwitchesPickSetAndStage) {
    // Report moves the answers from the tens to the twenties and final from units 1 to 3 to units
    // 4 to 6. The count keeps unit 7 in both stages.
    const std::vector<Answers> common = {
        {kPlain, 1, {11, 12, 13, 17}},  {kFinal, 1, {14, 15, 16, 17}},       {kFinalMultimodal, 1, {14, 15, 16, 17}},
        {kReport, 1, {21, 22, 23, 27}}, {kFinalReport, 1, {24, 25, 26, 27}},
    };
    Check(mMxc, common);
    Check(mPhone, common);
    // Multimodal changes just the word threshold, from 13 to 19, and just in this judge. In the
    // final stage it has no effect, as the kFinalMultimodal row above shows.
    Check(mMxc, {{kMultimodal, 1, {11, 12, 19, 17}}});
    Check(mPhone, {{kMultimodal, 1, {11, 12, 13, 17}}});
}

TEST_F(ScoreJudgeTest, LastHotWordAndCloudRowsServeAllFurtherWords) {
    // The word id is the row index: word 1 gets the forties, and word 9, past the end, gets the
    // last row, the fifties.
    mMain.hotword_thres_ = {NumberedRow(30), NumberedRow(40), NumberedRow(50)};
    mMain.multimodal_hotword_thres_ = {NumberedRow(60)};
    // Without cloud rows the phones and the count come from the main set's hot word row even for a
    // report, but the word threshold is the report set's 23.
    Check(mMxc, {{kReport, 1, {41, 42, 23, 47}}});

    // For word 1 the cloud row gives the count 87, while the word threshold stays at the common 23
    // in spite of the 1000000. Word 9 takes both values, 93 and 97, from the last row.
    mReport.cloud_thres_ = {{73, 77}, {1000000, 87}, {93, 97}};
    Check(mMxc, {
                    {kPlain, 1, {41, 42, 13, 47}},
                    {kFinal, 9, {54, 55, 16, 57}},
                    {kMultimodal, 1, {61, 62, 19, 67}},
                    {kReport, 1, {41, 42, 23, 87}},
                    {kFinalReport, 9, {54, 55, 93, 97}},
                });
}

TEST_F(ScoreJudgeTest, WordsPastTheModeListGetTheCommonThresholds) {
    // Here a row also supplies the word threshold, 43 or 46, and does so for reports too. Word 2
    // equals the list's size and falls back to the common set instead of the last row.
    mMain.mode_hotword_thres_ = {NumberedRow(30), NumberedRow(40)};
    Check(mPhone, {
                      {kPlain, 1, {41, 42, 43, 47}},
                      {kFinalReport, 1, {44, 45, 46, 47}},
                      {kPlain, 2, {11, 12, 13, 17}},
                      {kFinalReport, 2, {24, 25, 26, 27}},
                  });
}

TEST_F(ScoreJudgeTest, OtherWordsGetTheAuxiliaryThresholdsAndThePhoneMapBeatsAll) {
    mMain.aux_words_vowel_phone_conf_thres_ = 1;
    mMain.aux_words_consonant_phone_conf_thres_ = 2;
    mMain.aux_words_unconf_phone_num_thres_ = 7;
    mMain.aux_words_unconf_phone_num_relative_thres_ = 8;
    // Both lists get rows, so the answers for Word{} show that a word that is no target skips
    // them, whichever list a judge reads.
    mMain.hotword_thres_ = mMain.mode_hotword_thres_ = {NumberedRow(30), NumberedRow(40)};
    mMain.phone_thres_ = {{200, 99}};
    for (ScoreJudge* judge : std::initializer_list<ScoreJudge*>{&mMxc, &mPhone}) {
        judge->SetMatchInfo(kFinalReport);
        EXPECT_EQ(judge->GetPhoneThres(100, false, Word{}), 1);
        EXPECT_EQ(judge->GetPhoneThres(100, true, Word{}), 2);
        EXPECT_EQ(judge->GetUnconfNumThres(Word{}), 7);
        EXPECT_EQ(judge->GetUnconfNumThresRelative(Word{}), 8);
        // Rows have no relative count, so a target word gets the 28 of the report set.
        EXPECT_EQ(judge->GetUnconfNumThresRelative({1, true}), 28);
        EXPECT_EQ(judge->GetPhoneThres(200, false, Word{}), 99);
        EXPECT_EQ(judge->GetPhoneThres(200, true, {1, true}), 99);
    }
}

TEST_F(ScoreJudgeTest, OneOrTwoUnconfidentPhonesRaiseTheWordThreshold) {
    // The values add to the main set's 13: one unconfident phone gives 13.25, two give 13.5. Three
    // give 13 again, not 14, so the last value is not an addition for a third phone. Quarters are
    // exact in a float, which allows the plain comparison.
    mMain.eng_params_ = {0.25f, 0.5f, 1.0f};
    mPhone.UpdateHighConfThres();
    EXPECT_EQ(mPhone.GetConfThres(1, 1), 13.25f);
    EXPECT_EQ(mPhone.GetConfThres(1, 2), 13.5f);
    EXPECT_EQ(mPhone.GetConfThres(1, 3), 13.0f);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
