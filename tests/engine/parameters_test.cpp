/*
 * Checks how values from the configuration files, the start text and SetParameter combine into the
 * parameters that a decoding thread reads. SetParameter keeps some options in the engine for later
 * starts, changes the current parameters with others, and passes the rest on as decoder calls. The
 * tests read the outcome back through the mock decoder, so they see what has been published to it
 * and not the engine's private copy.
 */
#include "engine/engine_fixture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::FieldsAre;
using testing::InSequence;

class Parameters : public EngineTest {
protected:
    // Asks the decoder anew each time, since a start or a SetParameter may have published other
    // values.
    const ScoreJudgeParams& Judge() { return mDecoder->Params().judge_params_; }

    // The front wait, the end wait and the time-out that a run gets after a set-parameter text.
    std::tuple<int, int, int> LimitsAfter(const std::string& text) {
        // The limits are set before the start because that is when they are applied. Stopping
        // afterwards lets the next call start again.
        mEngine->SetParameter(text);
        Start(1);
        mEngine->StopRecognize();
        const LocalAsrEngineParams& params = mDecoder->Params();
        return {params.vad_front_wait_time_ms_, params.vad_end_wait_time_ms_, params.timeout_thres_ms_};
    }
};

TEST_F(Parameters, GetParameterReadsTheModelVersion) {
    EXPECT_EQ(mEngine->GetParameter(InitText(1)), "<Version>7");
    // The 5000 open brackets nest far deeper than JsonCpp accepts by default, which makes it throw
    // instead of merely reporting a bad text.
    for (const std::string& text : {std::string("{}"), std::string("[1]"), std::string(5000, '['),
                                    std::string(R"({"acousticsModel": "missing"})")}) {
        EXPECT_EQ(mEngine->GetParameter(text), "");
    }
}

TEST_F(Parameters, OverridesWithinTheirRangeWinOverTheFileAtEveryStart) {
    Init(1);
    // 499 and 10001 lie just outside the range and 0 is no time-out, so the file's three values
    // stand.
    EXPECT_THAT(LimitsAfter(R"({"vad_front_wait_ms": 499, "vad_end_wait_ms": 10001, "timeout_threshold_ms": 0})"),
                FieldsAre(3000, 600, 9000));
    // The bounds 500 and 10000 are themselves allowed. The time-out of 30000 is cut to 20000
    // instead of being ignored.
    EXPECT_THAT(LimitsAfter(R"({"vad_front_wait_ms": 500, "vad_end_wait_ms": 10000, "timeout_threshold_ms": 30000})"),
                FieldsAre(500, 10000, 20000));
    // The string "800" is skipped, so the two waits keep their earlier overrides. Long voice lifts
    // the cap, and 30000 now stands.
    EXPECT_THAT(LimitsAfter(R"({"vad_end_wait_ms": "800", "support_long_voice": true, "timeout_threshold_ms": 30000})"),
                FieldsAre(500, 10000, 30000));
    EXPECT_FALSE(mDecoder->Params().support_long_voice) << "only scene 5 keeps it";
}

TEST_F(Parameters, TheStartTextSetsLanguageSensibilityAndLongVoice) {
    Init(401, R"(, "user_defined": true)");
    // With user_defined set, the start needs the user's own configuration, which does not exist
    // until the next line writes it.
    EXPECT_THAT(Start(401), IsEvent(kEventError, kErrorBadParams));
    Testing::WriteFile(mDir / "wakeup_config_user.json", "{}");
    EXPECT_CALL(*mDecoder, SetNativeBind(true));
    Start(401, R"(, "language_type": 1, "unconf_phone_num": 2, "unconf_phone_num_relative": 3, "native_bind": true)");
    EXPECT_EQ(mDecoder->Params().language_type_, 1);
    EXPECT_EQ(Judge().tgt_words_unconf_phone_num_thres_, 2);
    EXPECT_EQ(Judge().tgt_words_unconf_phone_num_relative_thres_, 3);
    mEngine->StopRecognize();

    Start(401, R"(, "unconf_phone_num_relative": 3)");
    // The relative number counts only alongside unconf_phone_num, and the 3 of the previous run is
    // not carried over.
    EXPECT_EQ(Judge().tgt_words_unconf_phone_num_relative_thres_, 0);
    mEngine->StopRecognize();

    // The text asks for auto_quit, but long voice overrules it.
    EXPECT_CALL(*mDecoder, SetAutoQuit(false));
    Start(5, R"(, "support_long_voice": true, "auto_quit": true)");
    EXPECT_TRUE(mDecoder->Params().support_long_voice);
}

// The text names its keys in the reverse of the expected order, so the order of the calls has to
// come from the engine.
TEST_F(Parameters, KeysReachTheDecoderInAFixedOrder) {
    Init(401);
    const InSequence order;
    EXPECT_CALL(*mDecoder, SetAutoQuit(false));
    // The value is narrowed to an unsigned short: 70000 - 65536 = 4464.
    EXPECT_CALL(*mDecoder, EnableDBNorm(4464));
    // The key's presence is enough; its value in the text is null.
    EXPECT_CALL(*mDecoder, SetReloadFstRes);
    EXPECT_CALL(*mDecoder, SetSkipFrame(true));
    EXPECT_CALL(*mDecoder, UpdateWordConfThres);
    EXPECT_CALL(*mDecoder, UpdateResourceScenario(401, 0));
    EXPECT_CALL(*mDecoder, SetDecoderMode(2));
    EXPECT_CALL(*mDecoder, SetEnableWriteE2E(true));
    EXPECT_CALL(*mDecoder, SetLowThresReportFlag(3, true));
    EXPECT_CALL(*mDecoder, SetKws1WakeupType(4));
    EXPECT_CALL(*mDecoder, SetSupportUnconfWord(true));
    mEngine->SetParameter(R"({"UnconfidentWord": true, "WakeupType": 4, "lowThresReportEnabled": 1,
        "lowThresReportChannel": 3, "enable_write_e2e": true, "decoder_mode": 2, "update_run_params": {},
        "skip_frame": true, "reload_lexicon": null, "enable_dbnorm": 70000, "auto_quit": false})");
}

// The mock reads the thresholds from inside the decoder's callback, so it would record the old
// value if the decoder were told first.
TEST_F(Parameters, NewThresholdsArePublishedBeforeTheDecoderHearsOfThem) {
    Init(401);
    Start(401);
    std::vector<float> seen;
    EXPECT_CALL(*mDecoder, UpdateWordConfThres).WillRepeatedly([&] {
        seen.push_back(Judge().dynamic_word_conf_thres_);
    });
    mEngine->SetParameter(R"({"score_judge_params": [0.75, 2, 3, 4, 5, 6]})");
    EXPECT_EQ(Judge().tgt_words_final_consonant_phone_conf_thres_, 6);
    mEngine->SetParameter(R"({"update_run_params": {"set_params_index": 11}})");
    mEngine->SetParameter(R"({"update_run_params": {"set_params_index": 99}})");
    // 0.75 is the first entry of score_judge_params and 0.5 comes with index 11. Index 99 changes
    // nothing, yet the decoder is told again.
    EXPECT_EQ(seen, (std::vector{0.75f, 0.5f, 0.5f}));

    mEngine->SetParameter(R"({"CloudSwitch": true, "E2EReportDelta": 0.25, "ShortWordsParams": true,
        "TdnnReportDelta": [0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.125]})");
    const LocalAsrEngineParams& params = mDecoder->Params();
    EXPECT_TRUE(params.report_judge_params_.cloud_switch_);
    EXPECT_EQ(params.e2e_decoder_conf_.e2e_report_delta_, 0.25);
    EXPECT_TRUE(params.stream_conformer_config_.short_words_enable_);
    EXPECT_EQ(params.voice_variance_thres_, 77);

    mEngine->StopRecognize();
    Start(401);
    EXPECT_EQ(Judge().tgt_words_word_conf_thres_, 0.25f);
    // The file's 0.25 plus 0.125, the last entry of TdnnReportDelta, applied at this new start.
    EXPECT_EQ(mDecoder->Params().report_judge_params_.tgt_words_word_conf_thres_, 0.375f);
}

TEST_F(Parameters, AValueThatCannotBeReadSkipsOnlyItsKey) {
    Init(401);
    Start(401);
    // Written after the start, so the run holds good values while a later re-read meets an object
    // among the numbers. A list read halfway must not be published.
    Testing::WriteFile(mDir / "wakeup_config.json", R"({"AsrParams": {"Recognition": [0, 1, 2, {}]}})");
    const char* const members[] = {
        R"("score_judge_params": [0.9, 0.9, 0.9, 0.9, 0.9, "x"])",
        R"("score_judge_params": [0.9, 0.9, 0.9, 0.9, 0.9])",
        R"("update_run_params": "1")",
        R"("update_run_params": {"set_params_index": 1})",
        R"("decoder_mode": "1")",
        R"("lowThresReportEnabled": true, "lowThresReportChannel": [])",
        R"("TdnnReportDelta": "1")",
        R"("E2EReportDelta": "1", "CloudSwitch": "true")",
    };
    EXPECT_CALL(*mDecoder, UpdateWordConfThres).Times(0);
    EXPECT_CALL(*mDecoder, UpdateResourceScenario).Times(0);
    EXPECT_CALL(*mDecoder, SetDecoderMode).Times(0);
    EXPECT_CALL(*mDecoder, SetLowThresReportFlag).Times(0);
    // Each text also carries a valid WakeupType, which has to get through whatever is wrong with
    // its neighbour.
    EXPECT_CALL(*mDecoder, SetKws1WakeupType(1)).Times(std::size(members));
    for (const std::string member : members) {
        mEngine->SetParameter("{" + member + R"(, "WakeupType": 1})");
        EXPECT_EQ(Judge().tgt_words_word_conf_thres_, 0.25f) << member;
        EXPECT_EQ(mDecoder->Params().chunk_length_ms_, 200) << member;
    }
}

TEST_F(Parameters, BeforeInitialisationOnlyTheEnginesOwnOptionsAreTaken) {
    mEngine->SetParameter("[1]");
    EXPECT_TRUE(mLog.Contains("ParseSetupParams, use default params"));
    mEngine->SetParameter(R"({"CloudSwitch": true, "TdnnReportDelta": [], "E2EReportDelta": 1, "ShortWordsParams": true,
        "update_run_params": {}, "score_judge_params": [1, 2, 3, 4, 5, 6], "unconf_phone_num": 1, "reload_lexicon": 1,
        "vad_front_wait_ms": 700})");
    EXPECT_EQ(mLog.Count("engine params is null"), 5u);
    Init(1);
    // The 700 given before Init was kept by the engine and takes effect at the first start; the
    // other two limits are the file's.
    EXPECT_THAT(LimitsAfter("{}"), FieldsAre(700, 600, 9000));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
