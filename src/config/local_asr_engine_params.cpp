/*
 * Loads a scene's configuration file into the engine's record and hands finished values on to the
 * decoding threads. Loading runs on a copy of the EngineSettings part and replaces the original
 * only if the whole loader gets through without a JSON exception. Publish puts the values into a
 * store that a record shares with its copies, and Refresh fetches them from there, with a revision
 * number to tell whether there is anything new. Loading does not publish, so a change reaches the
 * copies only after a separate Publish.
 */
#include "config/local_asr_engine_params.h"

#include <json/value.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "config/kws_param_keys.h"
#include "config/model_config.h"
#include "config/recognition_config.h"
#include "config/wakeup_config.h"
#include "dodaz_asr/bounds_checked.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"
#include "utils/scene_tables.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngineParams";

// Runs a loader on a copy, so that a value of the wrong type leaves nothing half loaded.
template <typename Loader>
bool LoadAside(EngineSettings& settings, Loader load) {
    // Copies the base type, so the link to the store and the revision of a LocalAsrEngineParams
    // passed here take no part in the exchange.
    EngineSettings loaded = settings;
    try {
        load(loaded);
    } catch (const Json::Exception& error) {
        ASR_LOGE("value of the wrong type: %{public}s", error.what());
        return false;
    }
    settings = std::move(loaded);
    return true;
}

bool ReadConfigFile(const std::string& path, Json::Value& root) {
    const auto text = Utils::FileUtil::ReadFile(path);
    if (!text) {
        ASR_LOGE("cannot open json file");
        return false;
    }
    if (!Utils::StringUtil::ParseJsonStr(*text, root)) {
        ASR_LOGE("parse json fail");
        return false;
    }
    return true;
}

template <typename Loader>
ConfigStatus LoadConfigFile(const std::string& path, EngineSettings& settings, Loader load) {
    Json::Value root;
    if (!ReadConfigFile(path, root)) {
        return ConfigStatus::kNotLoaded;
    }
    const bool loaded = LoadAside(settings, [&](EngineSettings& aside) { load(root, aside); });
    return loaded ? ConfigStatus::kLoaded : ConfigStatus::kWrongType;
}

// Fits only groups of plain numbers and bools. Zeroing a string, vector or set this way would
// break its internals before its own destructor runs.
template <typename Group>
void Wipe(Group& group) {
    memset_s(&group, sizeof(group), 0, sizeof(group));
}

}  // namespace

struct LocalAsrEngineParams::Publication {
    std::mutex mutex;
    std::atomic<uint64_t> revision = 0;  // Changes under the mutex, together with the settings.
    EngineSettings settings;
};

// Only a record built here gets a store of its own; the defaulted copy constructor shares the
// store and skips these defaults. Store and record both begin at revision 0, so Refresh fetches
// nothing before the first Publish.
LocalAsrEngineParams::LocalAsrEngineParams() : mPublication(std::make_shared<Publication>()) {
    InitJudgeParams();
    InitE2EDecoderParams();
}

LocalAsrEngineParams::~LocalAsrEngineParams() {
    Wipe<EngineControlParams>(*this);
    Wipe<VadParams>(*this);
    Wipe<FstMakerParams>(*this);
    Wipe<CallAnswerParams>(*this);
}

void LocalAsrEngineParams::InitJudgeParams() {
    ScoreJudgeParams& judge = judge_params_;
    judge.repeat_chunk_num_thres_ = 1;
    judge.tgt_words_unconf_phone_num_relative_thres_ = 1;
    judge.tgt_words_word_conf_thres_ = 0.3f;
    judge.tgt_words_vowel_phone_conf_thres_ = 0.03f;
    judge.tgt_words_consonant_phone_conf_thres_ = -0.1f;
    judge.tgt_words_final_word_conf_thres_ = 0.38f;
    judge.tgt_words_final_vowel_phone_conf_thres_ = 0.1f;
    judge.aux_words_unconf_phone_num_relative_thres_ = 1;
    judge.aux_words_word_conf_thres_ = 0.23f;
    judge.aux_words_vowel_phone_conf_thres_ = -0.12f;
    judge.aux_words_consonant_phone_conf_thres_ = -0.15f;
    judge.results_select_conf_gap_thres_ = 0.15f;
    judge.short_ph_frame_num_thres_ = 3;
    judge.long_consonant_frame_num_thres_ = 50;
    judge.long_sil_btw_words_frame_num_thres_ = 100;
    judge.dynamic_word_conf_thres_ = 0.3f;
    judge.dynamic_thres_1_ = 0.3f;
    judge.dynamic_thres_3_ = 0.03f;
    judge.dynamic_thres_4_ = 4;
    judge.multimodal_thres_0_ = 0.27f;
    judge.multimodal_thres_1_ = 0.27f;
    judge.multimodal_thres_2_ = 20;
    judge.multimodal_thres_3_ = 0.27f;
    judge.multimodal_thres_4_ = 4;

    report_judge_params_.repeat_chunk_num_thres_ = ScoreJudgeParams::kUnset;
    report_delta_params_.repeat_chunk_num_thres_ = ScoreJudgeParams::kUnset;
}

void LocalAsrEngineParams::InitE2EDecoderParams() {
    e2e_decoder_conf_ = DefaultE2EDecoderConf();
}

std::string LocalAsrEngineParams::GetConfigFilePath(int scene, const std::string& resPath, bool user) {
    if (IsLargeVocabularyScene(scene)) {
        return resPath + ResName::kDomainDict13;
    }
    if (IsKeywordScene(scene)) {
        return resPath + (user ? ResName::kWakeupConfigUser : ResName::kWakeupConfig);
    }
    return resPath + ResName::kFstDir + SceneFolder(scene) + ResName::kSceneConfig;
}

ConfigStatus LocalAsrEngineParams::TryLoadParams(int scene, const std::string& resPath, bool user) {
    const auto load = [&](const Json::Value& root, EngineSettings& settings) {
        if (IsKeywordScene(scene)) {
            LoadKwsParams(root, scene, settings);
            // Reads a second file but writes to the same copy, so a JSON exception here also
            // discards what LoadKwsParams has read.
            LoadMistakeCmdList(resPath + ResName::kWakeupConfig2, settings);
        } else {
            LoadRecognitionParams(root, settings);
        }
    };
    return LoadConfigFile(GetConfigFilePath(scene, resPath, user), *this, load);
}

ConfigStatus LocalAsrEngineParams::UpdateParams(int scene, int updateIndex, const std::string& resPath, bool user) {
    if (!IsKeywordScene(scene)) {
        return ConfigStatus::kNotLoaded;
    }
    // An unknown index, such as -1, is refused before the file is opened; it does not select the
    // scene's own set, as it does in UpdateKwsFstListIdx.
    if (!IsValidUpdateIndex(updateIndex)) {
        ASR_LOGW("update index is invalid:%{public}d", updateIndex);
        return ConfigStatus::kNotLoaded;
    }
    const auto load = [&](const Json::Value& root, EngineSettings& settings) {
        UpdateKwsParams(root, scene, updateIndex, settings);
    };
    return LoadConfigFile(GetConfigFilePath(scene, resPath, user), *this, load);
}

bool LocalAsrEngineParams::LoadReportDelta(const Json::Value& setupParams) {
    Json::Value wrapper;
    wrapper["AsrParams"] = setupParams;
    // The delta is a member of the same copy that takes the limits, so both are kept or dropped
    // together.
    return LoadAside(*this, [&](EngineSettings& settings) {
        LoadKwsParamsForKey(wrapper, ParamKey::kTdnnReportDelta, settings.report_delta_params_, settings);
    });
}

std::shared_ptr<LocalAsrEngineParams> LocalAsrEngineParams::MakeWorkingCopy() const {
    return MakeSharedNoThrow<LocalAsrEngineParams>(*this);
}

void LocalAsrEngineParams::Publish() {
    // Copied before the lock is taken, so that threads in Refresh do not wait for the copying.
    // After the swap this local holds the old values; being declared before the lock, it is
    // destroyed after the mutex is released.
    EngineSettings settings = static_cast<const EngineSettings&>(*this);
    const std::lock_guard lock(mPublication->mutex);
    std::swap(mPublication->settings, settings);
    // The publisher takes the new number too, so its own Refresh finds nothing to fetch.
    mRevision = ++mPublication->revision;
}

bool LocalAsrEngineParams::Refresh() {
    if (mPublication->revision == mRevision) {
        return false;
    }
    const std::lock_guard lock(mPublication->mutex);
    // Assigns the base part alone, so the record keeps its link to the store.
    EngineSettings::operator=(mPublication->settings);
    // Read again under the lock, because another Publish may have come after the test above; the
    // number then belongs to the values just copied.
    mRevision = mPublication->revision;
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
