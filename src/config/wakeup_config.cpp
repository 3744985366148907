/*
 * Loads the wake-up settings of a scene, either in full or just the part that an update index
 * switches. Both ways go through LoadParameterSet, which turns scene and index into section names,
 * reads the scene row by position and derives the report thresholds from the main ones; the
 * per-word thresholds follow at the end. A full load also reads the sections that do not depend on
 * the scene. Some of these overwrite or refill what the scene row has just set, so the order of
 * the calls matters.
 */
#include "config/wakeup_config.h"

#include "config/config_text.h"
#include "config/kws_param_keys.h"
#include "config/model_config.h"
#include "dodaz_asr/scene.h"
#include "utils/json_utils.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::JsonUtils;

constexpr char kLogTag[] = "LocalAsrEngineParams";

constexpr char kAsrParams[] = "AsrParams";
constexpr int kFullLoad = -1;          // In place of an update index.
constexpr int kE2ERecognitionSet = 8;  // The one update index of scene 401 that keeps the per-word thresholds.

// The name of a section for the scene, or for the update index.
std::string SectionKey(int scene, int updateIndex, Nnet2ConfIndex column) {
    // GetKws2ParamKey and LoadEngParamsForKey take an empty name to mean that there is no such
    // section.
    return updateIndex == kFullLoad ? GetNnet2ParamKey(scene, column) : UpdateNnet2ParamKey(scene, updateIndex, column);
}

// Enrolment has one fixed row, whatever the index. Other scenes fall back to "Recognition" when
// they have no name or when "AsrParams" lacks the named row, so an unknown index still loads a
// usable row name.
std::string GetKws2ParamKey(const Json::Value& root, int scene, int updateIndex) {
    if (scene == kSceneEnrollment) {
        return "Enrollment";
    }
    std::string key = SectionKey(scene, updateIndex, kConfMain);
    return !key.empty() && root[kAsrParams].isMember(key) ? key : "Recognition";
}

// The sum has no cloud list and no cloud switch, so both are lost.
void RefreshReportJudgeParams(int scene, EngineSettings& settings) {
    const ScoreJudgeParams& delta = settings.report_delta_params_;
    // Without a configured delta the report set stays as it is. With one, each threshold is a
    // plain sum: a main count of 3 and a delta of 2 give a report count of 5.
    if (scene != kSceneEnrollment && delta.repeat_chunk_num_thres_ != ScoreJudgeParams::kUnset) {
        settings.report_judge_params_ = settings.judge_params_ + delta;
    }
}

void LoadEngParamsForKey(const Json::Value& root, const std::string& englishKey, const std::string& phoneKey,
                         ScoreJudgeParams& judge) {
    // Only a section of exactly three values replaces the penalties; otherwise the earlier ones
    // stay. The phone thresholds below differ: they are cleared first, so a set without a phone
    // section ends up with none.
    if (!englishKey.empty() && root[englishKey].size() == judge.eng_params_.size()) {
        const Json::Value& values = root[englishKey];
        judge.eng_params_ = {values[0].asFloat(), values[1].asFloat(), values[2].asFloat()};
    }
    judge.phone_thres_.clear();
    if (!phoneKey.empty()) {
        for (const Json::Value& row : root[phoneKey]) {
            // A row [12, 0.4] gives phone 12 the threshold 0.4. If a phone is listed twice, the
            // last row wins.
            judge.phone_thres_[row[0].asInt()] = row[1].asFloat();
        }
    }
}

// What a scene or an update index selects by name: the scene row, the phone thresholds and the end-to-end model.
void LoadParameterSet(const Json::Value& root, int scene, int updateIndex, EngineSettings& settings) {
    // The row must be loaded before the refresh, which adds the report delta to the thresholds
    // just read.
    LoadKwsParamsForKey(root, GetKws2ParamKey(root, scene, updateIndex), settings.judge_params_, settings);
    RefreshReportJudgeParams(scene, settings);

    // Only the English parameters have a fixed enrolment section; the phone thresholds and the
    // model are looked up through SectionKey in that scene too.
    const std::string englishKey =
        scene == kSceneEnrollment ? "EngParams" : SectionKey(scene, updateIndex, kConfEnglish);
    LoadEngParamsForKey(root, englishKey, SectionKey(scene, updateIndex, kConfPhoneThres), settings.judge_params_);
    LoadVeLqParamsForKey(root, SectionKey(scene, updateIndex, kConfE2E), settings.language_type_,
                         settings.e2e_decoder_conf_);
}

// Returns one entry per row, so that the position in the list is the word id. A missing section,
// no rows or more than 1000 rows give an empty list, and as callers assign the result, their
// former list is then lost.
std::vector<HotWordThres> LoadExtraThresParams(const Json::Value& root, const char* key) {
    constexpr Json::ArrayIndex kMaxRows = 1000;
    constexpr Json::ArrayIndex kRowSize = 7;

    std::vector<HotWordThres> list;
    if (!root[kAsrParams].isMember(key)) {
        ASR_LOGE("load extra thres params failed, no required key %{public}s", key);
        return list;
    }
    const Json::Value& rows = root[kAsrParams][key];
    // NOLINTNEXTLINE(readability-container-size-empty): empty() holds for no value that is not an array or object.
    if (rows.size() < 1 || rows.size() > kMaxRows) {
        ASR_LOGW("load extra thres params, size is invalid:%{public}d", static_cast<int>(rows.size()));
        return list;
    }
    for (const Json::Value& row : rows) {
        // Loading stops at the first short row and keeps the rows before it: if row 2 is short,
        // words 0 and 1 have thresholds. Skipping the row instead would shift later rows to the
        // wrong word id.
        if (row.size() < kRowSize) {
            ASR_LOGE("threshold param size error");
            break;
        }
        // Here the vowel and consonant come before the word, unlike in a scene row, where the word
        // confidence comes first.
        list.push_back({row[0].asFloat(), row[1].asFloat(), row[2].asFloat(), row[3].asFloat(), row[4].asFloat(),
                        row[5].asFloat(), row[6].asUInt()});
    }
    return list;
}

void LoadMultimodalParams(const Json::Value& root, ScoreJudgeParams& judge) {
    constexpr Json::ArrayIndex kValues = 5;
    const Json::Value& values = root[kAsrParams]["DynamicThreshold_multimodality"];
    // With fewer than five values the earlier thresholds stay, whereas the word list below is
    // replaced in either case.
    if (values.size() >= kValues) {
        judge.multimodal_thres_0_ = values[0].asFloat();
        judge.multimodal_thres_1_ = values[1].asFloat();
        judge.multimodal_thres_2_ = values[2].asUInt();
        judge.multimodal_thres_3_ = values[3].asFloat();
        judge.multimodal_thres_4_ = values[4].asUInt();
        ASR_LOGI("load multimodal params");
    }
    judge.multimodal_hotword_thres_ = LoadExtraThresParams(root, "HotWordsThres_multimodality");
}

// The per-word thresholds.
void LoadKwsSceneParams(const Json::Value& root, int scene, int updateIndex, ScoreJudgeParams& judge) {
    // Cleared for every scene, so that no list of an earlier scene survives. The normal scene
    // refills it on a full load or for index 8; index 3, for example, leaves it empty.
    judge.mode_hotword_thres_.clear();
    switch (scene) {
        case kSceneWakeupNormal:
            if (updateIndex == kFullLoad || updateIndex == kE2ERecognitionSet) {
                judge.mode_hotword_thres_ = LoadExtraThresParams(root, "WakeupModeThres");
            }
            break;
        case kSceneWakeupDriving:
            judge.mode_hotword_thres_ = LoadExtraThresParams(root, "DriveModeThres");
            break;
        case kSceneWakeupOffice:
            judge.mode_hotword_thres_ = LoadExtraThresParams(root, "PCModeThres");
            break;
        case kSceneWakeupCompositeE2E:
            // This scene fills `hotword_thres_`, which the clearing above does not touch.
            judge.hotword_thres_ = LoadExtraThresParams(root, "HotWordsThres");
            LoadMultimodalParams(root, judge);
            break;
        default:
            break;
    }
}

void LoadCompositeInfo(const Json::Value& root, EngineSettings& settings) {
    constexpr uint32_t kLastStrategy = 1;
    constexpr Json::ArrayIndex kRowSize = 5;

    if (!root.isMember("CompositeParam")) {
        ASR_LOGW("composite params not exist");
        return;
    }
    const Json::Value& section = root["CompositeParam"];
    // A missing count keeps its current value, but a missing strategy reads as 0. Strategies 0 and
    // 1 are accepted; a 2 is turned into 0.
    settings.composite_num_ = section.get("CompositeNum", settings.composite_num_).asUInt();
    settings.composite_wakeup_strategy_ = section["CompositeWakeupStrategy"].asUInt();
    if (settings.composite_wakeup_strategy_ > kLastStrategy) {
        ASR_LOGE("composite wakeup strategy is invalid, use default");
        settings.composite_wakeup_strategy_ = 0;
    }

    std::vector<DecoderInfo>& infos = settings.decoder_infos_;
    // Reached only if the section exists; without it the decoders loaded earlier remain.
    infos.clear();
    for (const Json::Value& row : section["DecoderInfo"]) {
        // A row that is too long ends the list. A shorter one is accepted, its missing positions
        // reading as zero or false: [1, 2] becomes 1, 2, 0, 0, false.
        if (row.size() > kRowSize) {
            ASR_LOGW("LoadCompositeInfo, size is invalid: index-%{public}d %{public}d", static_cast<int>(infos.size()),
                     static_cast<int>(row.size()));
            break;
        }
        infos.push_back({row[0].asInt(), row[1].asInt(), row[2].asInt(), row[3].asInt(), row[4].asBool()});
    }
}

void LoadTDNNCloudParams(const Json::Value& root, std::vector<TDNNCloudThres>& list) {
    constexpr Json::ArrayIndex kRowSize = 2;
    // A list that is already filled is kept, so loading again neither doubles nor changes it.
    if (!list.empty()) {
        return;
    }
    for (const Json::Value& row : root["HotWordsCloudThres"]) {
        if (row.size() < kRowSize) {
            ASR_LOGE("cloud threshold param size error");
            break;
        }
        list.push_back({row[0].asFloat(), row[1].asInt()});
    }
}

void LoadE2ECloudParams(const Json::Value& root, std::vector<float>& list) {
    if (!list.empty()) {
        return;
    }
    for (const Json::Value& row : root["E2EDecoderCloudThres"]) {
        list.push_back(row[0].asFloat());
    }
}

void LoadDynamicThreshold(const Json::Value& root, EngineSettings& settings) {
    if (!root[kAsrParams].isMember("DynamicThreshold")) {
        return;
    }
    const Json::Value& values = root[kAsrParams]["DynamicThreshold"];
    ScoreJudgeParams& judge = settings.judge_params_;
    // Replaces the value that the scene row copied from the low word threshold. Without this
    // section the two stay equal.
    judge.dynamic_word_conf_thres_ = values[0].asFloat();
    judge.dynamic_thres_1_ = values[1].asFloat();
    settings.dynamic_thres_2_ = values[2].asUInt();
    judge.dynamic_thres_3_ = values[3].asFloat();
    judge.dynamic_thres_4_ = values[4].asUInt();
}

void LoadMistakeCmdWordsVec(const Json::Value& list, std::set<std::string>& words) {
    if (!words.empty()) {
        return;
    }
    for (const Json::Value& word : list) {
        words.insert(word.asString());
    }
    ASR_LOGI("load mistake cmd word list succ, vec size: %{public}lu", static_cast<unsigned long>(words.size()));
}

void LoadMistakeCmdWordsMap(const Json::Value& lists, WordListMap& words) {
    if (!words.empty()) {
        return;
    }
    JsonUtils::LoadStringKeyArrayValueMap(lists, words);
    ASR_LOGI("load mistake cmd word list succ, map size: %{public}zu", words.size());
}

}  // namespace

void LoadKwsParams(const Json::Value& root, int scene, EngineSettings& settings) {
    LoadParameterSet(root, scene, kFullLoad, settings);
    LoadVeLqParamsForKey(root, "ConformerDecoderParams", settings.language_type_, settings.conformer_decoder_conf_);
    LoadCompositeInfo(root, settings);
    // Must follow LoadParameterSet, whose refresh may replace the report set by one with an empty
    // cloud list; the list is then filled again here.
    LoadTDNNCloudParams(root, settings.report_judge_params_.cloud_thres_);
    LoadE2ECloudParams(root, settings.e2e_cloud_thres_);
    LoadTdnnCustNnetConfig(root, settings);
    LoadStreamConformerConfig(root, settings.language_type_, settings.stream_conformer_config_);
    LoadCloudReportParams(root, settings.cloud_report_params_);
    // Must also come after the scene row, which would otherwise overwrite the high word threshold.
    LoadDynamicThreshold(root, settings);
    if (root.isMember("LongConsonantFrame")) {
        settings.judge_params_.long_consonant_frame_num_thres_ = static_cast<int>(root["LongConsonantFrame"].asUInt());
    }
    LoadKwsSceneParams(root, scene, kFullLoad, settings.judge_params_);
}

// The composite decoders, the streaming conformer and the cloud report settings keep the values of
// the last full load. An index of -1 equals kFullLoad and selects the scene's own section names.
void UpdateKwsParams(const Json::Value& root, int scene, int updateIndex, EngineSettings& settings) {
    LoadParameterSet(root, scene, updateIndex, settings);
    LoadKwsSceneParams(root, scene, updateIndex, settings.judge_params_);
}

void LoadKwsParamsForKey(const Json::Value& root, const std::string& key, ScoreJudgeParams& target,
                         EngineSettings& settings) {
    const Json::Value& row = root[kAsrParams][key];
    Json::ArrayIndex position = 1;  // Position 0 is not read.
    // The order of this list is the file format. Positions 1 to 11 are whole numbers, with the end
    // wait time (2) before the front wait time (3); positions 12 to 17 are the confidences in the
    // order of kTargetConfidences. Inserting a member moves everything behind it.
    for (int* value : {&settings.voice_variance_thres_, &settings.vad_end_wait_time_ms_,
                       &settings.vad_front_wait_time_ms_, &settings.chunk_length_ms_, &settings.skip_noise_ms_,
                       &settings.reset_decoder_ms_, &target.repeat_chunk_num_thres_,
                       &target.tgt_words_unconf_phone_num_thres_, &target.tgt_words_unconf_phone_num_relative_thres_,
                       &settings.timeout_thres_ms_, &settings.sentence_len_thres_}) {
        ReadText(row[position++], *value);
    }
    for (float ScoreJudgeParams::*confidence : kTargetConfidences) {
        ReadText(row[position++], target.*confidence);
    }
    target.dynamic_word_conf_thres_ = target.tgt_words_word_conf_thres_;
    // Read from the root and not from the row, so the switch is the same whichever row is loaded.
    ReadText(root["GraphCostEnable"], target.graph_cost_enable_);
    ASR_LOGI("graph cost config enable: %{public}d", target.graph_cost_enable_);
}

void LoadMistakeCmdList(const std::string& path, EngineSettings& settings) {
    constexpr char kKey[] = "mistake_cmd_word_list";
    Json::Value root;
    if (!Utils::StringUtil::ParseJsonFile(path, root)) {
        ASR_LOGW("parse mistake cmd list failed");
    } else if (!root.isObject() || !root.isMember(kKey)) {
        // The object test comes first because isMember() throws for an array or a string.
        ASR_LOGW("mistake cmd list is not exist");
    } else if (root[kKey].isArray()) {
        // The form of the value picks the container: an array fills the set of words, anything
        // else goes to the map loader.
        LoadMistakeCmdWordsVec(root[kKey], settings.mistake_cmd_words_);
    } else {
        LoadMistakeCmdWordsMap(root[kKey], settings.mistake_cmd_map_);
    }
}

}  // namespace DodazOreduz::Speech::Asr
