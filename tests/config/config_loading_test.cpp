#include <gmock/gmock.h>
#include <json/value.h>

#include "config/kws_param_keys.h"
#include "config/local_asr_engine_params.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Pair;

// A scene row whose word threshold tells which row was read.
std::string Row(const std::string& key, const std::string& wordThreshold) {
    return '"' + key + R"(": ["x", 1, "2", 3, 4, 5, 6, 7, 8, 9, 10, 11, )" + wordThreshold +
           R"(, "0.13", 0.14, 0.15, 0.16, 0.17])";
}

class ConfigLoading : public testing::Test {
protected:
    ConfigStatus Load(int scene, const std::string& text, bool user = false) {
        Testing::WriteFile(LocalAsrEngineParams::GetConfigFilePath(scene, mDir.Path(), user), text);
        return mParams.TryLoadParams(scene, mDir.Path(), user);
    }

    ConfigStatus Update(int scene, int index) { return mParams.UpdateParams(scene, index, mDir.Path(), false); }

    Testing::TempDir mDir;
    Testing::LogCapture mLog;
    LocalAsrEngineParams mParams;
    const ScoreJudgeParams& mJudge = mParams.judge_params_;
    const ScoreJudgeParams& mReport = mParams.report_judge_params_;
    const VeLqConfParams& mE2E = mParams.e2e_decoder_conf_;
};

TEST_F(ConfigLoading, EachSceneHasItsFile) {
    const auto path = &LocalAsrEngineParams::GetConfigFilePath;
    EXPECT_EQ(path(1, "r", true), "r/fst//incomingcall//config.json");
    EXPECT_EQ(path(6, "r", false), "r/fst//tavix//config.json");
    EXPECT_EQ(path(8, "r", false), "r/fst//config.json");
    EXPECT_EQ(path(7, "r", false), "r/wakeup_config.json");
    EXPECT_EQ(path(419, "r", true), "r/wakeup_config_user.json");
    EXPECT_EQ(path(305, "r", false), "r/asr_languageModel_domainDict_13.dat");
}

TEST_F(ConfigLoading, RecognitionSectionsAreReadAsTextAndInFull) {
    ASSERT_EQ(Load(1, R"({"AsrEngineParams": {
        "JudgeThreshold": {"tgt_words_word_conf_thres_": "0.5", "short_ph_frame_num_thres_": 2},
        "EngineControl": {"skip_noise_ms_": "80ms", "long_hotwords_thres_": "0", "support_long_voice": true},
        "VadParams": {"smooth_frm_alpha": "70000"},
        "FstMakerParams": {"aux_words_is_usr": "true", "tgt_words_is_usr": "True"}}})"),
              ConfigStatus::kLoaded);
    EXPECT_EQ(mJudge.tgt_words_word_conf_thres_, 0.5f);
    EXPECT_EQ(mJudge.dynamic_word_conf_thres_, 0.3f);
    EXPECT_EQ(mJudge.short_ph_frame_num_thres_, 2);
    EXPECT_EQ(mParams.skip_noise_ms_, 80);
    EXPECT_EQ(mParams.chunk_length_ms_, 0);
    EXPECT_EQ(mParams.long_hotwords_thres_, 4);
    EXPECT_TRUE(mParams.support_long_voice);
    EXPECT_EQ(mParams.smooth_frm_alpha, 4464);
    EXPECT_TRUE(mParams.aux_words_is_usr);
    EXPECT_FALSE(mParams.tgt_words_is_usr);
    EXPECT_EQ(mParams.hang_up_thres_, 0.32f) << "the one section that may be left out";

    Load(6, R"({"AsrEngineParams": {"CallAnswerParams": {"pad_answer_thres_": "0.25"}}})");
    EXPECT_EQ(mParams.pad_answer_thres_, 0.25f);
    EXPECT_EQ(mParams.hang_up_thres_, 0.0f);
}

TEST_F(ConfigLoading, ABadFileChangesNothing) {
    EXPECT_FALSE(mParams.LoadParams(1, mDir.Path(), false));
    EXPECT_TRUE(mLog.Contains("cannot open json file"));

    const struct {
        int scene;
        std::string text;
        ConfigStatus status;
    } cases[] = {
        {1, "{", ConfigStatus::kNotLoaded},
        {1, std::string(5000, '['), ConfigStatus::kNotLoaded},
        {1, "[1]", ConfigStatus::kWrongType},
        {1, R"({"AsrEngineParams": {"VadParams": {"beta": {}}}})", ConfigStatus::kWrongType},
        {401, R"({"AsrParams": {"DynamicThreshold": ["high"]}})", ConfigStatus::kWrongType},
        {401, R"({"LpPhonesThrd": [5]})", ConfigStatus::kWrongType},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.text.substr(0, 60));
        EXPECT_EQ(Load(bad.scene, bad.text), bad.status);
        EXPECT_EQ(mParams.chunk_length_ms_, 200);
        EXPECT_EQ(mJudge.tgt_words_word_conf_thres_, 0.3f);
    }
}

TEST_F(ConfigLoading, AWakeupRowIsReadByPosition) {
    Load(401, R"({"GraphCostEnable": true, "LongConsonantFrame": 33, "EngParams": [0.5, 0.25, 1],
        "LpPhonesThrd": [[5, 0.1], [5, 0.2]], "AsrParams": {)" +
                  Row("Recognition", "0.12") + R"(, "DynamicThreshold": [0.75, 0.5, 30, 0.25, 6]}})");
    const LocalAsrEngineParams& p = mParams;
    EXPECT_THAT(
        (std::vector{p.voice_variance_thres_, p.vad_end_wait_time_ms_, p.vad_front_wait_time_ms_, p.chunk_length_ms_,
                     p.skip_noise_ms_, p.reset_decoder_ms_, mJudge.repeat_chunk_num_thres_,
                     mJudge.tgt_words_unconf_phone_num_thres_, mJudge.tgt_words_unconf_phone_num_relative_thres_,
                     p.timeout_thres_ms_, p.sentence_len_thres_}),
        ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_THAT((std::vector{mJudge.tgt_words_word_conf_thres_, mJudge.tgt_words_vowel_phone_conf_thres_,
                             mJudge.tgt_words_consonant_phone_conf_thres_, mJudge.tgt_words_final_word_conf_thres_,
                             mJudge.tgt_words_final_vowel_phone_conf_thres_,
                             mJudge.tgt_words_final_consonant_phone_conf_thres_}),
                ElementsAre(0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f));
    EXPECT_THAT(std::tie(mJudge.dynamic_word_conf_thres_, mJudge.dynamic_thres_1_, p.dynamic_thres_2_,
                         mJudge.dynamic_thres_3_, mJudge.dynamic_thres_4_),
                FieldsAre(0.75f, 0.5f, 30, 0.25f, 6));
    EXPECT_TRUE(mJudge.graph_cost_enable_);
    EXPECT_EQ(mJudge.long_consonant_frame_num_thres_, 33);
    EXPECT_THAT(mJudge.phone_thres_, ElementsAre(Pair(5, 0.2f)));

    Load(401, R"({"EngParams": [1, 2], "AsrParams": {"Recognition": [0, 1]}})");
    EXPECT_EQ(mJudge.dynamic_word_conf_thres_, 0.0f);
    EXPECT_THAT(mJudge.eng_params_, ElementsAre(0.5f, 0.25f, 1.0f));
    EXPECT_THAT(mJudge.phone_thres_, IsEmpty());
}

TEST_F(ConfigLoading, SceneAndUpdateIndexChooseTheRow) {
    const std::string text = R"({"AsrParams": {)" + Row("Recognition", "1") + "," + Row("Enrollment", "2") + "," +
                             Row("DrvParam", "3") + "," + Row("BoundaryParam", "4") + "}}";
    for (const auto& [scene, row] : {std::pair{401, 1}, {7, 2}, {402, 3}, {403, 1}, {405, 1}, {415, 1}}) {
        Load(scene, text);
        EXPECT_EQ(mJudge.tgt_words_word_conf_thres_, row) << scene;
    }
    for (const auto& [scene, index, row] : {std::tuple{401, 0, 4}, {401, 12, 1}, {7, 0, 2}, {401, 11, 3}}) {
        EXPECT_EQ(Update(scene, index), ConfigStatus::kLoaded);
        EXPECT_EQ(mJudge.tgt_words_word_conf_thres_, row) << scene << " " << index;
    }
    for (const auto& [scene, index] : {std::pair{401, -1}, {401, 13}, {1, 0}}) {
        EXPECT_EQ(Update(scene, index), ConfigStatus::kNotLoaded);
        EXPECT_EQ(mJudge.tgt_words_word_conf_thres_, 3) << scene << " " << index;
    }
}

TEST(KwsParamKeys, AnIndexOutsideTheTableKeepsTheScenesGraphSet) {
    EXPECT_EQ(GetKwsFstListIdx(407), 8);
    EXPECT_EQ(GetKwsFstListIdx(410), 0);
    EXPECT_EQ(UpdateKwsFstListIdx(402, 0), 6);
    EXPECT_EQ(UpdateKwsFstListIdx(402, -1), 1);
    EXPECT_EQ(UpdateKwsFstListIdx(402, 99), 1);
    EXPECT_EQ(UpdateKwsFstListIdx(7, 0), 0);
    EXPECT_EQ(UpdateNnet2ParamKey(402, 99, kConfMain), "");
}

TEST_F(ConfigLoading, PerWordThresholdsFollowTheScene) {
    const std::string text = R"({"AsrParams": {
        "WakeupModeThres": [[1, 2, 3, 4, 5, 6, 7], [1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 5, 6, 7]],
        "DriveModeThres": [],
        "HotWordsThres": [[0, 0, 8, 0, 0, 0, 0]], "HotWordsThres_multimodality": [[0, 0, 9, 0, 0, 0, 0]],
        "DynamicThreshold_multimodality": [1, 2, 3, 4, 5]}})";
    Load(401, text);
    EXPECT_THAT(mJudge.mode_hotword_thres_, ElementsAre(FieldsAre(1, 2, 3, 4, 5, 6, 7)));
    EXPECT_THAT(mJudge.hotword_thres_, IsEmpty());
    Update(401, 0);
    EXPECT_THAT(mJudge.mode_hotword_thres_, IsEmpty());
    Update(401, 8);
    EXPECT_EQ(mJudge.mode_hotword_thres_.size(), 1u);
    Load(402, text);
    EXPECT_THAT(mJudge.mode_hotword_thres_, IsEmpty());
    EXPECT_TRUE(mLog.Contains("load extra thres params, size is invalid:0"));

    Load(407, text);
    Load(407, text);
    ASSERT_EQ(mJudge.hotword_thres_.size(), 1u);
    EXPECT_EQ(mJudge.hotword_thres_[0].word, 8);
    EXPECT_EQ(mJudge.multimodal_hotword_thres_.at(0).word, 9);
    EXPECT_THAT(std::tie(mJudge.multimodal_thres_0_, mJudge.multimodal_thres_1_, mJudge.multimodal_thres_2_,
                         mJudge.multimodal_thres_3_, mJudge.multimodal_thres_4_),
                FieldsAre(1, 2, 3, 4, 5));
}

TEST_F(ConfigLoading, CompositeRowsAreReplacedButCloudAndMistakeListsLoadOnce) {
    Testing::WriteFile(mDir / "wakeup_config2.json", R"({"mistake_cmd_word_list": ["a", "b"]})");
    Load(405, R"({"HotWordsCloudThres": [[0.5, 1], [0.6]], "E2EDecoderCloudThres": [[0.25, 9], [0.75]],
        "CloudReportParams": [40], "CompositeParam": {"CompositeNum": 4, "CompositeWakeupStrategy": 2,
        "DecoderInfo": [[0, 1, 2]]}})");
    EXPECT_EQ(mParams.composite_wakeup_strategy_, 0u);

    Testing::WriteFile(mDir / "wakeup_config2.json", R"({"mistake_cmd_word_list": ["c"]})");
    Load(405, R"({"HotWordsCloudThres": [[0.9, 9]], "E2EDecoderCloudThres": [[0.9]], "CompositeParam": {
        "CompositeWakeupStrategy": 1, "DecoderInfo": [[4, 1, 2, 3, true], [0, 0, 0, 0, 0, 0], [1]]}})");
    EXPECT_THAT(mParams.decoder_infos_, ElementsAre(FieldsAre(4, 1, 2, 3, true)));
    EXPECT_EQ(mParams.composite_num_, 4u);
    EXPECT_EQ(mParams.composite_wakeup_strategy_, 1u);
    EXPECT_EQ(mParams.cloud_report_params_.report_hold_count_, 40u);
    EXPECT_THAT(mReport.cloud_thres_, ElementsAre(FieldsAre(0.5f, 1)));
    EXPECT_THAT(mParams.e2e_cloud_thres_, ElementsAre(0.25f, 0.75f));
    EXPECT_THAT(mParams.mistake_cmd_words_, ElementsAre("a", "b"));

    Testing::WriteFile(mDir / "wakeup_config2.json", R"({"mistake_cmd_word_list": {"c": ["d"]}})");
    Load(405, "{}");
    EXPECT_THAT(mParams.mistake_cmd_map_, ElementsAre(Pair("c", ElementsAre("d"))));
}

TEST_F(ConfigLoading, TheReportSetIsTheMainSetPlusTheDeltaAtTheNextLoad) {
    const std::string text = R"({"HotWordsCloudThres": [[0.5, 1]], "AsrParams": {)" + Row("Recognition", "0.5") + "}}";
    Load(401, text);
    EXPECT_EQ(mReport.repeat_chunk_num_thres_, -1);

    Json::Value delta;
    ASSERT_TRUE(Utils::StringUtil::ParseJsonStr(R"({"TdnnReportDelta": [0, 99, {}]})", delta));
    EXPECT_FALSE(mParams.LoadReportDelta(delta));
    EXPECT_EQ(mParams.voice_variance_thres_, 1);
    ASSERT_TRUE(Utils::StringUtil::ParseJsonStr("{" + Row("TdnnReportDelta", "-0.125") + "}", delta));
    EXPECT_TRUE(mParams.LoadReportDelta(delta));
    mParams.report_judge_params_.cloud_switch_ = true;
    Load(7, text);
    EXPECT_EQ(mReport.repeat_chunk_num_thres_, -1);

    Load(401, text);
    EXPECT_EQ(mReport.repeat_chunk_num_thres_, 14);
    EXPECT_EQ(mReport.tgt_words_word_conf_thres_, 0.375f);
    EXPECT_EQ(mReport.dynamic_word_conf_thres_, 0.375f);
    EXPECT_EQ(mReport.tgt_words_final_consonant_phone_conf_thres_, 0.34f);
    EXPECT_EQ(mReport.aux_words_word_conf_thres_, 0.0f);
    EXPECT_FALSE(mReport.cloud_switch_);
    EXPECT_EQ(mReport.cloud_thres_.size(), 1u);
}

TEST_F(ConfigLoading, AModelSectionHasDefaultsOfItsOwn) {
    EXPECT_THAT(mE2E.out_judges_, ElementsAre(FieldsAre(0, "小棠小棠", "(xiao3)^(tang2)^(xiao3)^(tang2)", 0.85),
                                              FieldsAre(1, "", "", 0), FieldsAre(2, "", "", 0)));
    Load(402, R"({"LPE2EDecoderParams": {"E2ENpuModelName": "of another scene"}})");
    EXPECT_EQ(mE2E.E2ENpuModelName, "kws2_acousticsModel4.pb");
    EXPECT_EQ(mE2E.E2ENpuLibraryPath, "");

    mParams.language_type_ = kLanguageEnglish;
    Load(401, R"({"LPE2EDecoderParams": {"E2ENpuComputeType": 7, "E2EOutDimension": 2, "E2EScoreThres": 0.6,
        "inputTensorNames": ["a"], "LastStateSize": 5000, "DecryptConfig": [true, 3]}})");
    EXPECT_THAT(mE2E.out_judges_, ElementsAre(FieldsAre(0, "", "", 0.6f), FieldsAre(1, "heytamsa", "heytamsa", 0.6f)));
    EXPECT_THAT(std::tie(mE2E.E2ENpuComputeType, mE2E.NpuImplementorType, mE2E.E2ENpuLoadAsyn, mE2E.E2ENpuComputeAsyn,
                         mE2E.Dimension, mE2E.LastStateSize, mE2E.E2ENpuLibraryPath),
                FieldsAre(0, 0, true, false, 40, 1000, "/system/lib64/libvocnet.so"));
    EXPECT_THAT(mE2E.inputTensorNames, ElementsAre("fingerprint_input"));
    EXPECT_THAT(mE2E.outputTensorNames, ElementsAre("TCResNet14/squeeze_logit"));
    EXPECT_THAT(mE2E.decrypt_config_, FieldsAre(true, 3));

    Load(401, R"({"LPE2EDecoderParams": {"OutConfig": [[0, "a", "p", 0.5], [1, "b"], [2, "c", "c", 0.7]],
        "inputTensorNames": [], "outputTensorNames": ["o"], "Num": 9}})");
    EXPECT_THAT(mE2E.out_judges_, ElementsAre(FieldsAre(0, "a", "p", 0.5)));
    EXPECT_EQ(mE2E.E2EOutDimension, 1);
    EXPECT_THAT(mE2E.outputTensorNames, IsEmpty());
    EXPECT_EQ(mE2E.Num, 0) << "bad tensor lists end the section";
}

TEST_F(ConfigLoading, NestedModelSectionsAndPositionalArrays) {
    Load(401, R"({"TdnnCustNnetConfig": {"UseCustNnet": true, "NnetParams": {
            "inputTensorNames": ["a", "b"], "outputTensorNames": ["c"], "E2ENpuComputeType": 5}},
        "StreamConformerConfig": {"ConformerDecoderParms": [2.5, 6], "CtcPrefixDecodeParams": [1, -2, true],
            "CtcWordsThres": [[1, 2], [3]], "NnetParams": {"Num": 3},
            "ShortWordsWakeupConfig": {"ShortWordsParams": [true], "ShortWordsMapCfg": {"a": ["b"]}}}})");
    EXPECT_TRUE(mParams.use_cust_nnet_);
    EXPECT_EQ(mParams.cust_nnet_conf_.E2ENpuComputeType, 5);
    EXPECT_THAT(mParams.cust_nnet_conf_.inputTensorNames, ElementsAre("a", "b"));

    const StreamConformerConfig& stream = mParams.stream_conformer_config_;
    EXPECT_EQ(std::get<0>(stream.ConformerDecoderParms), 1u);
    EXPECT_EQ(std::get<1>(stream.ConformerDecoderParms), 6u);
    EXPECT_THAT(stream.CtcPrefixDecodeParams, FieldsAre(1, 5, true));
    EXPECT_THAT(stream.CtcWordsThres, ElementsAre(ElementsAre(1, 2), ElementsAre(3)));
    EXPECT_EQ(stream.nnet_params_.Num, 3);
    EXPECT_TRUE(std::get<0>(stream.short_words_wakeup_config_.ShortWordsParams));
    EXPECT_FALSE(stream.short_words_enable_);
    EXPECT_EQ(stream.short_words_wakeup_config_.ShortWordsMapCfg.count("a"), 1u);
    EXPECT_TRUE(mLog.Contains("ConformerDebugParms is not exist"));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
