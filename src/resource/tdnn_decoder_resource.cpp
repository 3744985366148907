/*
 * Turns a scene into the paths of a graph set, checks that set against the acoustic model and
 * loads both. LoadResource does this once for the whole resource, while ReloadFstResource
 * exchanges the graph set alone and leaves the model as it is. Both go through BelongsToModel when
 * there is a model path, and both end in LoadFst. The subclasses add the one step that differs,
 * reading their kind of network from the rest of the model stream.
 */
#include "resource/tdnn_decoder_resource.h"

#include "config/kws_param_keys.h"
#include "toolkit/io/file_io.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/scene_tables.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnDecoderResource";

// This scene has a second set of its own to change to.
constexpr int kSceneWithBackupSet = 404;
constexpr int kBackupSetIndex = 4;

bool Exists(const std::string& path) {
    return Utils::FileUtil::FileExist(path.c_str());
}

}  // namespace

TdnnDecoderResource::TdnnDecoderResource(const DecoderResourceConfigs& configs) {
    mScene = configs.mScene;
    mIndex = configs.mIndex;
    mHalfModel = configs.mHalfModel;
    mAcMdlPath = configs.mAcMdlPath;
    mResPath = configs.mResPath;
    mOnlineLexiconResPath = configs.mOnlineLexiconResPath;
    mDataPath = configs.mDataPath;
}

bool TdnnDecoderResource::GetFstPaths(FstPaths& paths) const {
    // One read of the atomic, so that the folder name and the keyword tests in this method agree
    // even if the host changes mScene meanwhile.
    const int scene = mScene;
    const std::string sceneFolder = SceneFolder(scene);
    std::string folder;
    if (sceneFolder.empty()) {
        ASR_LOGE("invalid nnet2 scenario %{public}d", scene);
    } else {
        folder = (IsKeywordScene(scene) ? mOnlineLexiconResPath : mResPath) + ResName::kFstDir + sceneFolder;
    }

    // An unknown scene gets here with an empty folder. A keyword scene without a folder of its own
    // can still be served from the list.
    if (Exists(folder)) {
        paths = FstPaths::InFolder(folder);
        return true;
    }
    if (IsKeywordScene(scene)) {
        return GetKwsFstPaths(paths);
    }
    ASR_LOGE("Invalid lexicon folder %{public}s", folder.c_str());
    return false;
}

// Prefers the set under the online lexicon path and falls back to the one under mResPath with the
// same list index. The graph file alone decides; another file that is absent makes ReadGraphSet
// fail later. `paths` is overwritten even when the result is false.
bool TdnnDecoderResource::GetKwsFstPaths(FstPaths& paths) const {
    const int listIndex = GetKwsFstListIdx(mScene);
    paths = FstPaths::OfKwsSet(mOnlineLexiconResPath, listIndex);
    if (!Exists(paths.hclgPath)) {
        ASR_LOGI("use offline lexicon");
        paths = FstPaths::OfKwsSet(mResPath + ResName::kFstDir, listIndex);
    }
    return Exists(paths.hclgPath);
}

bool TdnnDecoderResource::LoadResource(const std::shared_ptr<LocalAsrEngineParams>& /*params*/) {
    FstPaths paths;
    if (!GetFstPaths(paths)) {
        return false;
    }
    if (mAcMdlPath.empty()) {
        return LoadFst(paths);
    }
    if (!Exists(mAcMdlPath)) {
        ASR_LOGE("acoustic not exist acPath");
        return false;
    }
    // Comes before LoadModel, so that a mismatch is found while mTransModel is still untouched.
    if (!BelongsToModel(paths)) {
        return false;
    }
    if (!LoadModel(mAcMdlPath, mHalfModel)) {
        ASR_LOGE("load model fail");
        return false;
    }
    // Has to follow LoadModel, because LoadFst compares the largest label of the graph with the
    // transition ids of the model just read.
    return LoadFst(paths);
}

void TdnnDecoderResource::ReloadFstResource() {
    const int scene = mScene;
    if (!IsKeywordScene(scene)) {
        ASR_LOGW("reload fst is allowed for nnet2 only");
        return;
    }
    // For kSceneWithBackupSet the index is fixed and mIndex has no influence.
    const int listIndex = scene == kSceneWithBackupSet ? kBackupSetIndex : UpdateKwsFstListIdx(scene, mIndex);
    // Unlike GetKwsFstPaths, this has no fallback to mResPath: if the set is not there, the loaded
    // one stays in use.
    const FstPaths paths = FstPaths::OfKwsSet(mOnlineLexiconResPath, listIndex);
    if (!Exists(paths.hclgPath)) {
        ASR_LOGW("invalid scenario or fst not exist");
        return;
    }
    // Without a model path there is no version to compare and LoadFst runs at once. LoadFst
    // assigns the new set only after reading and checking it whole, which is why the old one
    // survives a failure.
    if (!(mAcMdlPath.empty() || BelongsToModel(paths)) || !LoadFst(paths)) {
        ASR_LOGE("reload fst failed, keep the loaded one");
        return;
    }
    ASR_LOGI("reload backup fst resource, fstIndex:%{public}d", listIndex);
}

bool TdnnDecoderResource::BelongsToModel(const FstPaths& paths) const {
    if (CheckModelVersion({mAcMdlPath, /*tree=*/"", paths.hclgPath}) != Utils::VersionControl::kMatch) {
        ASR_LOGE("loadResource_check_model_version not matched");
        return false;
    }
    return true;
}

// The file holds the transition model first and the network right after it, so both are read from
// one stream, in this order and with the same binary flag. If the network fails, mTransModel has
// already been replaced.
bool TdnnDecoderResource::LoadModel(const std::string& path, bool half) {
    kaldi::Input input;
    bool binary = false;
    if (!input.Open(path, &binary)) {
        ASR_LOGE("Input stream invalid");
        return false;
    }
    try {
        mTransModel.Read(input.Stream(), binary);
    } catch (const std::exception& e) {
        ASR_LOGE("read transition model failed, e: %{public}s", e.what());
        return false;
    }
    return LoadNnetModel(input.Stream(), binary, half);
}

// Expects the stream to stand just behind the transition model. An exception becomes false here,
// as LoadModel calls this outside its own try block.
bool TdnnNnet2DecoderResource::LoadNnetModel(std::istream& is, bool binary, bool half) {
    try {
        mAmNnet.Read(is, binary, half);
        return true;
    } catch (const std::exception& e) {
        ASR_LOGE("read nnet2 failed, e: %{public}s", e.what());
        return false;
    }
}

bool TdnnNnet3DecoderResource::LoadNnetModel(std::istream& is, bool binary, bool half) {
    try {
        mAmNnet.Read(is, binary, half);
        return true;
    } catch (const std::exception& e) {
        ASR_LOGE("read nnet3 failed, e: %{public}s", e.what());
        return false;
    }
}

}  // namespace DodazOreduz::Speech::Asr
