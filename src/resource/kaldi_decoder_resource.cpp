#include "resource/kaldi_decoder_resource.h"

#include <fst/symbol-table.h>

#include <utility>

#include "toolkit/search/decoding_graph.h"
#include "utils/log.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "KaldiDecoderResource";

}  // namespace

KaldiDecoderResource::~KaldiDecoderResource() {
    UnloadRescoreRes();
}

bool KaldiDecoderResource::LoadFst(const FstPaths& paths) {
    std::optional<GraphSet> set = ReadGraphSet(paths, mScene);
    if (!set) {
        return false;
    }
    // A graph set may also be loaded alone, without any model.
    const int transitionIds = mTransModel.NumTransitionIds();
    if (transitionIds > 0 && set->mHclg->MaxInputLabel() > transitionIds) {
        ASR_LOGE("graph label %{public}d is beyond the %{public}d transition ids of the model",
                 set->mHclg->MaxInputLabel(), transitionIds);
        return false;
    }
    GraphSet::operator=(std::move(*set));
    return true;
}

void KaldiDecoderResource::UnloadResource() {
    InternalUnload();
    UnloadRescoreRes();
}

// The target range and the silence text of "words.cfg" stay until the next set is read.
void KaldiDecoderResource::InternalUnload() {
    GraphSet unloaded;
    unloaded.mVocabStartId = mVocabStartId;
    unloaded.mVocabSize = mVocabSize;
    unloaded.mSilIdText = std::move(mSilIdText);
    GraphSet::operator=(std::move(unloaded));
}

// LoadRescoreRes attaches nothing, so there is nothing to free.
void KaldiDecoderResource::UnloadRescoreRes() {
    ASR_LOGI("unload ext Res enter");
}

std::string KaldiDecoderResource::FindWord(int wordId, bool rescore) const {
    if (rescore || !mWordTable) {
        ASR_LOGW("find word fail");
        return {};
    }
    return mWordTable->Find(wordId);
}

int KaldiDecoderResource::CheckModelVersion(const Utils::ModelPath& paths) const {
    const int result = Utils::VersionControl().CheckModelVersion(paths, /*checkTree=*/false);
    if (result == Utils::VersionControl::kMatch) {
        ASR_LOGI("Check model version ok");
    } else {
        ASR_LOGI("Check model version return error: %{public}d", result);
    }
    return result;
}

}  // namespace DodazOreduz::Speech::Asr
