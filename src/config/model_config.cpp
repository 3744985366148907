/*
 * Copies the network and stream-decoder sections of a parsed configuration into the settings
 * structs. LoadTdnnCustNnetConfig and LoadStreamConformerConfig both pass their "NnetParams"
 * member to LoadVeLqParamsForKey, which reads one network description with its output judges,
 * tensor names and decryption values. If a top-level section is absent, its target stays as it
 * was. Nothing is rolled back here: a value of the wrong type makes jsoncpp throw, possibly after
 * some fields are written, so a caller that needs all or nothing has to load into a copy, as
 * LoadAside does.
 */
#include "config/model_config.h"

#include <algorithm>
#include <tuple>

#include "config/config_text.h"
#include "dodaz_asr/scene.h"
#include "utils/json_utils.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::JsonUtils;

// The same tag as in local_asr_engine_params.cpp, so that the loading of a record logs under one
// name.
constexpr char kLogTag[] = "LocalAsrEngineParams";

constexpr int kLastComputeType = 5;
// Serves both as the default for a missing "E2EOutDimension" and as the count that selects the
// three-row layout in BuiltInOutJudges, so a change affects both.
constexpr int kDefaultClasses = 3;
constexpr uint32_t kDefaultDimension = 40;
constexpr uint32_t kDefaultStateSize = 300;
constexpr uint32_t kMaxStateSize = 1000;
constexpr Json::ArrayIndex kMaxTensors = 100;

// Position i of the array goes to the i-th field, if it is there and of that field's type.
template <typename Tuple>
void LoadPositions(const Json::Value& array, Tuple&& fields) {
    uint32_t position = 0;
    // A comma fold runs strictly from left to right, which keeps position++ in step with the
    // fields. As arguments of one call the increments would have no fixed order.
    std::apply([&](auto&... field) { (JsonUtils::LoadVectorIndex(array, position++, field), ...); }, fields);
}

// Goes by the key alone: a member whose value is null still counts as there.
bool HasOrWarn(const Json::Value& parent, const char* key, const char* warning = "not exist") {
    if (!parent.isMember(key)) {
        ASR_LOGW("%{public}s %{public}s", key, warning);
        return false;
    }
    return true;
}

// Builds the judges for a section without "OutConfig"; the threshold and class count in `conf`
// must be set before. With three classes the wake word and the threshold are on row 0, and rows 1
// and 2 have threshold 0.0. With another count there are two rows, the wake word is on row 1, and
// both carry the threshold. Languages other than English share the default word.
std::vector<E2EOutJudge> BuiltInOutJudges(int languageType, const VeLqConfParams& conf) {
    const bool english = languageType == kLanguageEnglish;
    const std::string word = english ? WakeWord::kEnglish : WakeWord::kDefault;
    const std::string pinyin = english ? WakeWord::kEnglish : WakeWord::kDefaultPinyin;
    if (conf.E2EOutDimension == kDefaultClasses) {
        return {{0, word, pinyin, conf.E2EScoreThres}, {1, "", "", 0.0}, {2, "", "", 0.0}};
    }
    return {{0, "", "", conf.E2EScoreThres}, {1, word, pinyin, conf.E2EScoreThres}};
}

void ConfVeLqOutJudge(const Json::Value& section, int languageType, VeLqConfParams& conf) {
    constexpr Json::ArrayIndex kRowSize = 4;
    if (!section.isMember("OutConfig")) {
        conf.out_judges_ = BuiltInOutJudges(languageType, conf);
        return;
    }
    conf.out_judges_.clear();
    for (const Json::Value& row : section["OutConfig"]) {
        // The first row without exactly four values ends the list, and later rows are not looked
        // at. If the third of five rows is short, two judges remain.
        if (row.size() != kRowSize) {
            break;
        }
        conf.out_judges_.push_back({row[0].asInt(), row[1].asString(), row[2].asString(), row[3].asDouble()});
    }
    // The rows that were read decide the class count and override "E2EOutDimension"; an empty
    // "OutConfig" gives 0.
    conf.E2EOutDimension = static_cast<int>(conf.out_judges_.size());
}

// The lists count only if both are there; with one of them missing, the single names or their
// defaults are used for both sides. On false both lists are left empty.
bool LoadTensorNames(const Json::Value& section, VeLqConfParams& conf) {
    if (!section.isMember("inputTensorNames") || !section.isMember("outputTensorNames")) {
        conf.inputTensorNames = {section.get("inputTensorName", "fingerprint_input").asString()};
        conf.outputTensorNames = {section.get("outputTensorName", "TCResNet14/squeeze_logit").asString()};
        return true;
    }
    conf.inputTensorNames.clear();
    conf.outputTensorNames.clear();
    const Json::Value& inputs = section["inputTensorNames"];
    const Json::Value& outputs = section["outputTensorNames"];
    // NOLINTNEXTLINE(readability-container-size-empty): empty() holds for no value that is not an array or object.
    const auto fits = [](const Json::Value& names) { return names.size() >= 1 && names.size() <= kMaxTensors; };
    // size() is 0 for a number, a string or null, so this also rejects a value that is not a list.
    if (!fits(inputs) || !fits(outputs)) {
        ASR_LOGE("load tensor name params, size is invalid, inputSize:%{public}d, outputSize:%{public}d",
                 static_cast<int>(inputs.size()), static_cast<int>(outputs.size()));
        return false;
    }
    for (const Json::Value& name : inputs) {
        conf.inputTensorNames.push_back(name.asString());
    }
    for (const Json::Value& name : outputs) {
        conf.outputTensorNames.push_back(name.asString());
    }
    return true;
}

void LoadDecryptConfig(const Json::Value& section, DecryptConfig& config) {
    if (!section.isMember("DecryptConfig")) {
        ASR_LOGW("decrypt config not exist");
        return;
    }
    LoadPositions(section["DecryptConfig"], std::tie(config.decrypt_enable_, config.decrypt_param_));
    ASR_LOGI("decrypt config, %{public}d, %{public}u", config.decrypt_enable_, config.decrypt_param_);
}

void LoadShortWordsThres(const Json::Value& section, const char* key, std::vector<float>& thresholds) {
    JsonUtils::Load1DVectorData(section, key, thresholds);
    // Tests the vector after loading and not the key, so a list that is there but leaves the
    // vector empty gives the warning too.
    if (thresholds.empty()) {
        ASR_LOGW("%{public}s not exist", key);
    }
}

void LoadShortWordsBlackList(const Json::Value& section, const char* key, std::vector<std::string>& words) {
    if (HasOrWarn(section, key)) {
        JsonUtils::Load1DVectorData(section, key, words);
    }
}

void LoadShortWordsWakeupCfg(const Json::Value& section, ShortWordsWakeupConfig& config) {
    if (HasOrWarn(section, "ShortWordsParams")) {
        LoadPositions(section["ShortWordsParams"], config.ShortWordsParams);
    }
    LoadShortWordsBlackList(section, "ShortWordsPartialMatchBlackList", config.ShortWordsPartialMatchBlackList);
    LoadShortWordsBlackList(section, "ShortWordsTotalMatchBlackList", config.ShortWordsTotalMatchBlackList);
    LoadShortWordsThres(section, "ShortWordsWakeupThres", config.ShortWordsWakeupThres);
    LoadShortWordsThres(section, "ShortWordsEnergyThres", config.ShortWordsEnergyThres);
    if (HasOrWarn(section, "ShortWordsMapCfg")) {
        JsonUtils::LoadStringKeyArrayValueMap(section["ShortWordsMapCfg"], config.ShortWordsMapCfg);
    }
    JsonUtils::Load1DVectorData(section, "ShortWordsRejudgeSpecificWords", config.ShortWordsRejudgeSpecificWords);
    JsonUtils::Load2DVectorData(section, "ShortWordsBlackListWordsThres", config.ShortWordsBlackListWordsThres);
    JsonUtils::Load2DVectorData(section, "ShortWordsBlackListEnergyThres", config.ShortWordsBlackListEnergyThres);
    JsonUtils::Load2DVectorData(section, "ShortWordsEnergyCalcParams", config.ShortWordsEnergyCalcParams);
}

}  // namespace

// An empty or absent key leaves `conf` as it was. Once the section exists, though, a member
// missing from it does not keep its earlier value: it becomes 0, false, an empty string or the
// default given here. A section that is meant to change one value must therefore repeat the
// others.
void LoadVeLqParamsForKey(const Json::Value& parent, const std::string& key, int languageType, VeLqConfParams& conf) {
    if (key.empty() || !parent.isMember(key)) {
        return;
    }
    const Json::Value& section = parent[key];
    const int computeType = section["E2ENpuComputeType"].asInt();
    // Only 0 to 5 are accepted; -1 or 6 becomes 0.
    conf.E2ENpuComputeType = computeType >= 0 && computeType <= kLastComputeType ? computeType : 0;
    conf.E2ENpuInitType = section["E2ENpuInitType"].asInt();
    conf.NpuImplementorType = section["NpuImplementorType"].asInt();
    // Read through its text, so the JSON bool true and the string "true" both switch it on, while
    // 1 or "True" gives false. The default true passes through the same conversion.
    ReadText(section.get("E2ENpuLoadAsyn", true), conf.E2ENpuLoadAsyn);
    ReadText(section["E2ENpuComputeAsyn"], conf.E2ENpuComputeAsyn);
    conf.E2ENpuModelName = section["E2ENpuModelName"].asString();
    conf.E2ENpuModelId = section["E2ENpuModelId"].asString();
    conf.E2EScoreThres = section["E2EScoreThres"].asFloat();
    conf.E2EOutDimension = section.get("E2EOutDimension", kDefaultClasses).asInt();
    // Has to follow the threshold and the class count, which the built-in judges use, and may
    // replace the count.
    ConfVeLqOutJudge(section, languageType, conf);
    // Without usable tensor names the fields below keep the values they had.
    if (!LoadTensorNames(section, conf)) {
        return;
    }
    conf.Num = section["Num"].asInt();
    conf.Dimension = section.get("Dimension", kDefaultDimension).asUInt();
    // A missing size gives 300, and 1500 is cut to 1000. A negative number throws in asUInt before
    // the limit applies.
    conf.LastStateSize = std::min(section.get("LastStateSize", kDefaultStateSize).asUInt(), kMaxStateSize);
    conf.ModelType = section["ModelType"].asUInt();
    conf.TfModelType = section["TfModelType"].asUInt();
    conf.E2ENpuLibraryPath = section.get("E2ENpuLibraryPath", "/system/lib64/libvocnet.so").asString();
    LoadDecryptConfig(section, conf.decrypt_config_);
}

void LoadTdnnCustNnetConfig(const Json::Value& root, EngineSettings& settings) {
    if (!HasOrWarn(root, "TdnnCustNnetConfig")) {
        return;
    }
    ASR_LOGI("Load TdnnCustNnet Config");
    const Json::Value& section = root["TdnnCustNnetConfig"];
    // Read as a JSON bool and not through ReadText: a missing member gives false, but the string
    // "true" throws.
    settings.use_cust_nnet_ = section["UseCustNnet"].asBool();
    if (!settings.use_cust_nnet_) {
        ASR_LOGW("tdnn not use customize nnet config");
        return;
    }
    // The language picks the built-in wake word, so language_type_ must have its final value
    // before this call.
    LoadVeLqParamsForKey(section, "NnetParams", settings.language_type_, settings.cust_nnet_conf_);
}

void LoadStreamConformerConfig(const Json::Value& root, int languageType, StreamConformerConfig& config) {
    if (!HasOrWarn(root, "StreamConformerConfig")) {
        return;
    }
    ASR_LOGI("Load Stream Conformer Config");
    const Json::Value& section = root["StreamConformerConfig"];
    if (HasOrWarn(section, "ConformerDecoderParms", "is not exist")) {
        LoadPositions(section["ConformerDecoderParms"], config.ConformerDecoderParms);
    }
    LoadPositions(section["CtcPrefixDecodeParams"], config.CtcPrefixDecodeParams);
    LoadPositions(section["CtcWfstDecodeParams"], config.CtcWfstDecodeParams);
    if (HasOrWarn(section, "CtcDynamicThres")) {
        LoadPositions(section["CtcDynamicThres"], config.CtcDynamicThres);
    }
    if (HasOrWarn(section, "ShortWordsWakeupConfig")) {
        // Merges into the existing configuration: a black list or word map whose key is absent
        // keeps its earlier content.
        LoadShortWordsWakeupCfg(section["ShortWordsWakeupConfig"], config.short_words_wakeup_config_);
    }
    if (HasOrWarn(section, "PrefixSimilarWords")) {
        JsonUtils::LoadStringKeyArrayValueMap(section["PrefixSimilarWords"], config.PrefixSimilarWords);
    }
    if (HasOrWarn(section, "ConformerDebugParms", "is not exist")) {
        JsonUtils::LoadVectorIndex(section["ConformerDebugParms"], 0, config.conformer_debug_);
    }
    // These loaders take the section and the key, while LoadPositions and
    // LoadStringKeyArrayValueMap above take the member's value.
    JsonUtils::Load1DVectorData(section, "CacheSizes", config.CacheSizes);
    JsonUtils::Load1DVectorData(section, "InputSizes", config.InputSizes);
    JsonUtils::Load1DVectorData(section, "OutputSizes", config.OutputSizes);
    JsonUtils::Load2DVectorData(section, "CtcWordsThres", config.CtcWordsThres);
    JsonUtils::Load2DVectorData(section, "CtcWordsEnergyThres", config.CtcWordsEnergyThres);
    JsonUtils::Load1DVectorData(section, "LongWordsTimeIntervalParams", config.LongWordsTimeIntervalParams);
    LoadVeLqParamsForKey(section, "NnetParams", languageType, config.nnet_params_);
}

void LoadCloudReportParams(const Json::Value& root, CloudReportParams& params) {
    if (HasOrWarn(root, "CloudReportParams")) {
        // Only position 0 is used, so [50] sets the hold count to 50; without the section it keeps
        // its value, at first 100.
        JsonUtils::LoadVectorIndex(root["CloudReportParams"], 0, params.report_hold_count_);
    }
}

VeLqConfParams DefaultE2EDecoderConf() {
    VeLqConfParams conf;
    conf.E2ENpuInitType = 1;
    conf.E2ENpuComputeAsyn = true;
    conf.E2ENpuModelName = "kws2_acousticsModel4.pb";
    conf.E2ENpuModelId = "kws2_acousticsModel4";
    conf.E2EOutDimension = kDefaultClasses;
    conf.E2EScoreThres = 0.85;
    conf.Dimension = kDefaultDimension;
    // Comes last because it reads the class count and the threshold set above: three classes give
    // three rows, with the default wake word and 0.85 on row 0.
    conf.out_judges_ = BuiltInOutJudges(kLanguageChinese, conf);
    return conf;
}

}  // namespace DodazOreduz::Speech::Asr
