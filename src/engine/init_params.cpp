/*
 * Reads the JSON text of an initialisation into the setup. ParseInitParams takes the scene first,
 * because it decides between the two parsers: the nnet3 one derives folders from file paths, while
 * the nnet2 one is given folders and also loads the scene's configuration. CheckPathValid comes
 * last and replaces the collected paths with their resolved forms. Failed conversions in either
 * parser arrive as JSON exceptions and end as a false result.
 */
#include "engine/init_params.h"

#include <algorithm>

#include "engine/json_object.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::FileUtil;

constexpr char kLogTag[] = "LocalAsrEngine";

bool IsKnownScene(int scene) {
    return scene == kSceneIncomingCall || scene == kSceneCallAnswer || IsKeywordScene(scene) ||
           IsLargeVocabularyScene(scene);
}

// Presence and type are checked, not content: an empty string passes. On failure `out` keeps its
// value.
bool Require(const Json::Value& json, const char* key, std::string& out, const char* complaint) {
    if (!ReadMember(json, key, out)) {
        ASR_LOGE("%{public}s", complaint);
        return false;
    }
    return true;
}

// The folder comes without its trailing slash: "/data/am/words.txt" gives "/data/am", and
// "/words.txt" gives an empty folder.
bool GetFolderEnd(const std::string& path, std::string& folder) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        ASR_LOGE("cannot find res folder");
        return false;
    }
    folder = path.substr(0, slash);
    return true;
}

bool ParseNnet2Paths(const Json::Value& json, EngineSetup& setup) {
    if (!Require(json, ParamKey::kResPath, setup.mResPath, "res_path is null") ||
        !Require(json, ParamKey::kLexiconPath, setup.mOnlineLexiconResPath, "mOnlineLexiconResPath is null")) {
        return false;
    }
    // Outside keyword scenes the model name is appended with no separator added, and the data path
    // is not read at all.
    if (!IsKeywordScene(setup.mScene)) {
        setup.mAcMdlPath = setup.mResPath + ResName::kNnet2Model;
        return true;
    }
    if (!ReadMember(json, ParamKey::kAcousticsModel, setup.mAcMdlPath)) {
        ASR_LOGW("wakeup mAcMdlPath is null");
        return false;
    }
    return Require(json, ParamKey::kDataPath, setup.mDataPath, "wakeup data path is null");
}

bool ParseNnet2InitParams(const Json::Value& json, EngineSetup& setup, LocalAsrEngineParams& params) {
    if (!ParseNnet2Paths(json, setup)) {
        return false;
    }
    // A missing member reads as null, which converts to 0 here and to an empty string, hence
    // false, on the next line. A JSON true and the string "true" both count as true there.
    setup.mChannelCount = json[ParamKey::kChannelCnt].asInt();
    setup.mUserDefined = json[ParamKey::kUserDefined].asString() == "true";

    // The user's file is first read at the start, and a missing file first matters there.
    const ConfigStatus status = params.TryLoadParams(setup.mScene, setup.mResPath, false);
    // Throwing puts a bad configuration on the same path as a bad value in the text. Statuses
    // other than this one and kLoaded let initialisation go on with the host's channel count.
    if (status == ConfigStatus::kWrongType) {
        throw Json::LogicError("the scene's configuration holds a value of the wrong type");
    }
    if (status == ConfigStatus::kLoaded) {
        // The configuration caps the host's count: 4 asked for with 2 configured gives 2.
        setup.mChannelCount = std::min(setup.mChannelCount, static_cast<int>(params.composite_num_));
    }

    // These members are optional; a mistyped one is treated like a missing one.
    ReadMember(json, ParamKey::kSupportDecoderComposite, setup.mSupportDecoderComposite);
    ReadMember(json, ParamKey::kKws2SupportE2E, setup.mKws2SupportE2e);
    ReadMember(json, ParamKey::kDecoderType, setup.mNormalDecoderType);
    ReadMember(json, ParamKey::kPlatformFeature, setup.mPlatformFeature);
    return true;
}

bool ParseNnet3InitParams(const Json::Value& json, EngineSetup& setup) {
    std::string file;
    if (!Require(json, ParamKey::kDomainDict, file, "domain dict is null") || !GetFolderEnd(file, setup.mResPath) ||
        !Require(json, ParamKey::kAcousticsModel, setup.mAcMdlPath, "mAcMdlPath is null") ||
        !Require(json, ParamKey::kFst, file, "fst path is null") || !GetFolderEnd(file, setup.mOnlineLexiconResPath) ||
        !Require(json, ParamKey::kDataPath, setup.mDataPath, "data path is null")) {
        return false;
    }
    // Tested separately, because a missing member would otherwise convert to an empty name below
    // instead of failing.
    if (!json.isMember(ParamKey::kPackageName)) {
        ASR_LOGE("replaceFst pack name is null");
        return false;
    }
    setup.mPackageName = "/" + json[ParamKey::kPackageName].asString();
    return true;
}

// A folder that does not exist yet may be made later.
bool ResolveIfExists(std::string& path) {
    if (path.empty() || !FileUtil::FileExist(path.c_str())) {
        return true;
    }
    path = FileUtil::GetRealPath(path);
    return !path.empty();
}

// An empty result from GetRealPath counts as failure. The model and resource paths must resolve;
// the other two may be empty or not exist yet.
bool CheckPathValid(EngineSetup& setup) {
    setup.mAcMdlPath = FileUtil::GetRealPath(setup.mAcMdlPath);
    setup.mResPath = FileUtil::GetRealPath(setup.mResPath);
    return ResolveIfExists(setup.mOnlineLexiconResPath) && ResolveIfExists(setup.mDataPath) &&
           !setup.mAcMdlPath.empty() && !setup.mResPath.empty();
}

}  // namespace

bool ParseInitParams(const std::string& text, EngineSetup& setup, LocalAsrEngineParams& params) {
    const auto json = ParseJsonObject(text);
    if (!json) {
        ASR_LOGE("ParseInitParams, json string invalid ");
        return false;
    }
    // A missing or mistyped scene keeps the one already in the setup, which then skips the check
    // for known scenes.
    if (ReadMember(*json, ParamKey::kScenarioType, setup.mScene)) {
        ASR_LOGI("init scene:%{public}d", setup.mScene);
        if (!IsKnownScene(setup.mScene)) {
            ASR_LOGE("ParseInitParams, invalid scenario type %{public}d", setup.mScene);
            return false;
        }
    } else {
        ASR_LOGW("ParseInitParams, scenario type is null");
    }
    try {
        const bool parsed = IsLargeVocabularyScene(setup.mScene) ? ParseNnet3InitParams(*json, setup)
                                                                 : ParseNnet2InitParams(*json, setup, params);
        // The paths are resolved only after a successful parse, and exceptions other than JSON
        // ones pass on to the caller.
        return parsed && CheckPathValid(setup);
    } catch (const Json::Exception&) {
        ASR_LOGE("parse init params exception");
        return false;
    }
}

}  // namespace DodazOreduz::Speech::Asr
