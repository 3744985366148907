/*
 * Settles the network shape and decoder settings of one job. Defaults fills in what the prune type
 * and scene imply, then GetNasModelConf and GetDecodeExtraParams lay the JSON values over the same
 * struct. Without a text, or with one that does not parse, the defaults stand. The range check
 * comes last, on the merged result, because layer extraction derives its counts and table indexes
 * from layerNum.
 */
#include "pruner/kws1_model_info.h"

#include <json/value.h>

#include <algorithm>

#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

constexpr char kLogTag[] = "AcKws1Info";
constexpr uint32_t kDefaultInputWidth = 200;
constexpr size_t kMaxPhonesThrds = 30;
constexpr uint32_t kMaxHiddenSize = 1000;
constexpr uint32_t kMaxE2ELowThreshold = 30000;

// The JSON names of one scene's settings, so that a single reader serves both the codec scene and
// the others.
struct SceneKeys {
    const char* qValues;
    const char* decoderParams;
    const char* phonesThrd;
    const char* modelStruct;
    const char* delayReport;  // Misspelt in deployed files.
    const char* e2eBypass;
    const char* saveActive;
};
constexpr SceneKeys kCodecKeys = {"qvalues",          "codecDecoderParam", "codecPhonesThrd", "lpModel",
                                  "codecDealyReport", "lpe2ebypass",       "lpsaveactive"};
constexpr SceneKeys kSocKeys = {"aecvalues",      "aecDecoderParam", "aecPhonesThrd", "normalModel",
                                "aecDealyReport", "aece2ebypass",    "aecsaveactive"};
// Indexed by the scene's numeric value, so the order has to follow MultiModelType.
constexpr const char* kHiddenSizeKeys[] = {"aechiddensize", "drvhiddensize", "lphiddensize", "lphiddensize"};

Kws1ModelInfo Defaults(const JobOptions& options) {
    Kws1ModelInfo info;
    if (options.IsNasModel()) {
        // Width 36 gives the input widths 200, 72, 72, 108, 72, 72 for the six hidden layers that
        // layerNum 8 stands for. The entry after them is the limit on outputs and belongs to no
        // hidden layer.
        const uint32_t width = info.bottleNodeNum = 36;
        info.layerNum = 8;
        info.layersNodeNum = {kDefaultInputWidth, 2 * width, 2 * width, 3 * width, 2 * width, 2 * width, MAX_DNN_NODE};
    } else {
        const uint32_t width = info.bottleNodeNum = options.scene == kModelCodec ? 32 : 64;
        info.layerNum = 5;
        info.layersNodeNum = {kDefaultInputWidth, 2 * width, 2 * width, MAX_DNN_NODE};
    }
    ASR_LOGI("Init kws1 info, layerNum:%{public}u,bottleNodeNum:%{public}u", info.layerNum, info.bottleNodeNum);
    return info;
}

// A missing key yields a null value, whose size is 0, so a minimum of 1 also turns away absent
// settings.
bool CheckConf(const Json::Value& array, size_t minSize, size_t maxSize) {
    return array.size() >= minSize && array.size() <= maxSize;
}

// Replaces the first entries of the table by the array's, if it has `minSize` to `maxSize` of them.
template <typename Table>
bool Overlay(const Json::Value& array, Table& table, size_t minSize, size_t maxSize = std::tuple_size_v<Table>) {
    if (!CheckConf(array, minSize, maxSize)) {
        return false;
    }
    // The bound takes both sizes because `maxSize` may exceed the table: ten widths pass the
    // check, but nine are stored. An entry that is not a number throws here, with the entries
    // before it already replaced.
    for (Json::ArrayIndex i = 0; i < std::min<size_t>(array.size(), table.size()); ++i) {
        table[i] = static_cast<typename Table::value_type>(array[i].asInt());
    }
    return true;
}

void GetPhonesThrds(const Json::Value& root, const char* key, Kws1ModelInfo& info) {
    const Json::Value& pairs = root[key];
    if (!CheckConf(pairs, 1, kMaxPhonesThrds)) {
        return;
    }
    for (Json::ArrayIndex i = 0; i < pairs.size(); ++i) {
        if (!pairs[i].isArray() || pairs[i].size() != 2) {
            ASR_LOGE("GetPhonesThrds root size invalid, keyPhonesThrd: %{public}s, i:%{public}d", key, i);
            return;
        }
        // A phone that is listed twice gets its last threshold. A malformed pair ends the loop
        // above, and the pairs before it stay.
        info.phonesThrd.insert_or_assign(pairs[i][0].asInt(), pairs[i][1].asInt());
    }
}

void GetModelStruct(const Json::Value& root, const char* key, Kws1ModelInfo& info) {
    if (!root.isMember(key)) {
        ASR_LOGW("model struct not conf");
        return;
    }
    // An absent member reads as 0 and a negative one wraps to a huge unsigned value.
    // InitKws1ModelInfo rejects both, so neither is checked here.
    info.layerNum = root[key]["layerNum"].asInt();
    info.bottleNodeNum = root[key]["bottleNode"].asInt();
    // Files may list a tenth width, which means nothing.
    if (!Overlay(root[key]["layersNodeNum"], info.layersNodeNum, 1, Kws1ModelInfo::kMaxWeightLayers + 1)) {
        ASR_LOGW("Get Model Struct, size is invlaid");
    }
}

void GetE2EHiddenSize(const Json::Value& root, const char* key, Kws1ModelInfo& info) {
    if (!root.isMember(key)) {
        ASR_LOGW("hidden size error");
        return;
    }
    info.hiddenSize = root[key].asInt();
    // The field is unsigned, so a negative size has wrapped to a large number and is reset to 0
    // here as well.
    if (info.hiddenSize > kMaxHiddenSize) {
        ASR_LOGW("hidden size is error,%{public}d", info.hiddenSize);
        info.hiddenSize = 0;
    }
    ASR_LOGI("hidden size:%{public}d", info.hiddenSize);
}

void GetNasModelConf(const Json::Value& root, MultiModelType scene, Kws1ModelInfo& info) {
    const SceneKeys& keys = scene == kModelCodec ? kCodecKeys : kSocKeys;
    // Without usable values of its own, a scene takes the codec's. If those are missing too, the
    // defaults stay.
    if (!Overlay(root[keys.qValues], info.qValues, 1)) {
        Overlay(root[kCodecKeys.qValues], info.qValues, 1);
    }
    Overlay(root[keys.decoderParams], info.decoderParams, 1);
    GetPhonesThrds(root, keys.phonesThrd, info);
    GetModelStruct(root, keys.modelStruct, info);
    const Json::Value& delays = root[keys.delayReport];
    for (Json::ArrayIndex i = 0; i < delays.size(); ++i) {
        info.delayReport.push_back(static_cast<uint16_t>(delays[i].asInt()));
    }
    if (root.isMember(keys.e2eBypass)) {
        info.e2eBypass = root[keys.e2eBypass].asInt();
    } else {
        ASR_LOGW("e2e bypass not conf");
    }
    // Minimum and maximum are both the table's size, so exactly two values are accepted and a
    // partial pair changes nothing.
    if (!Overlay(root[keys.saveActive], info.saveActive, info.saveActive.size())) {
        ASR_LOGW("save active not conf");
    }
    GetE2EHiddenSize(root, kHiddenSizeKeys[scene], info);
}

void GetDecodeExtraParams(const Json::Value& root, Kws1ModelInfo& info) {
    constexpr char kLowThresholdKey[] = "e2elowthreshold";
    if (const Json::Value& params = root["dtwparams"]; params.isArray()) {
        Overlay(params, info.dtwParams, info.dtwParams.size());
    }
    if (!root.isMember(kLowThresholdKey)) {
        ASR_LOGW("no e2e low threshold config");
        return;
    }
    info.e2eLowThreshold = root[kLowThresholdKey].asInt();
    if (info.e2eLowThreshold > kMaxE2ELowThreshold) {
        ASR_LOGW("e2e low threshold error,%{public}d", info.e2eLowThreshold);
        info.e2eLowThreshold = 0;
    }
    ASR_LOGI("e2e low threshold:%{public}d", info.e2eLowThreshold);
}

// Ends one group of reads at its first JSON exception. The loader writes straight into the
// caller's struct, so nothing is rolled back.
template <typename Loader>
void UntilJsonError(Loader load) {
    try {
        load();
    } catch (const Json::Exception&) {
        ASR_LOGE("parse json error");
    }
}

}  // namespace

std::optional<Kws1ModelInfo> InitKws1ModelInfo(const std::optional<std::string>& json, const JobOptions& options) {
    Kws1ModelInfo info = Defaults(options);
    if (Json::Value root; !json) {
        ASR_LOGI("get eng kws1 conf:open conf file fail");
    } else if (!Speech::Utils::StringUtil::ParseJsonStr(*json, root)) {
        ASR_LOGE("parse json from stream error");
    } else {
        // Two separate guards, so that an error among the scene's settings does not keep the extra
        // decoder parameters from being read.
        UntilJsonError([&] { GetNasModelConf(root, options.scene, info); });
        UntilJsonError([&] { GetDecodeExtraParams(root, info); });
    }
    // The lower bound keeps `layerNum` - 2 from wrapping below zero. The upper one, 10, allows
    // eight hidden layers, whose highest index 7 stays within the nine widths and reaches
    // qValues[15] of 20. The cast catches bottleneck widths that were negative in the file.
    if (info.layerNum < 2 || info.layerNum > Kws1ModelInfo::kMaxWeightLayers + 1 ||
        static_cast<int32_t>(info.bottleNodeNum) <= 0) {
        ASR_LOGE("invalid model struct, layerNum:%{public}d,bottleNode:%{public}d", info.layerNum, info.bottleNodeNum);
        return std::nullopt;
    }
    return info;
}

}  // namespace DodazOreduz::Asr
