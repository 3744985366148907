/*
 * Guards one AcousticPruner behind a mutex and turns its errors into plain results. Create must
 * succeed before Prune or Cancel can do anything, and Release returns to the state before it.
 * Prune hands the job to RunJob, which feeds the pruner its settings step by step and then starts
 * the processing.
 */
#include "dodaz_asr/acoustic_pruner_wrapper.h"

#include <exception>
#include <new>

#include "pruner/acoustic_pruner.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

constexpr char kLogTag[] = "QZT AcousticPrunerWrapper";

// The pruner is reused between jobs, so ResetParams comes before any setter. The first step that
// fails ends the job, and nothing is undone here.
bool RunJob(AcousticPruner& pruner, const AcWrapperInfo& info) {
    pruner.ResetParams();
    pruner.SetAcousticFeature(info.acousticFeature);
    if (!pruner.SetResourcePath(info.resPath, info.acousticModelPath, info.workPath)) {
        ASR_LOGE("Ac SetResourcePath fail");
        return false;
    }
    pruner.SetWakeupType(info.wakeupType);
    if (!pruner.AddWords(info.words)) {
        ASR_LOGE("Ac add words fail");
        return false;
    }
    if (!pruner.AddPinyinPhoneList(info.pinyins, info.phoneIds)) {
        ASR_LOGE("prune Acoustic add Pinyin Phone List failed");
        return false;
    }
    if (!pruner.Process(info.pruneType, info.sceneIndex)) {
        ASR_LOGE("ac process, type:%{public}d, sceneIndex:%{public}d failed", info.pruneType, info.sceneIndex);
        return false;
    }
    return true;
}

}  // namespace

AcousticPrunerWrapper::AcousticPrunerWrapper() = default;
AcousticPrunerWrapper::~AcousticPrunerWrapper() = default;

bool AcousticPrunerWrapper::Create(bool conf, bool nodesExt) {
    ASR_LOGI("%{public}s enter", __func__);
    const std::lock_guard lock(prunerMutex);
    // The old pruner goes first, so two never exist at once, and a failed allocation leaves a null
    // pointer that Prune and Cancel check for.
    acPrunerPtr.reset();
    try {
        acPrunerPtr = std::make_unique<AcousticPruner>(conf, nodesExt);
        return true;
    } catch (const std::bad_alloc&) {
        ASR_LOGE("constructor acPrunerPtr failed");
        return false;
    }
}

bool AcousticPrunerWrapper::Prune(AcWrapperInfo& info) {
    const std::lock_guard lock(prunerMutex);
    if (!acPrunerPtr) {
        ASR_LOGE("Acprune wrapper or acPrunerPtr is NULL");
        return false;
    }
    // The pruner is kept after an exception, so a later Prune can use it again without another
    // Create.
    try {
        return RunJob(*acPrunerPtr, info);
    } catch (const std::exception& error) {
        ASR_LOGE("prune error: %{public}s", error.what());
        return false;
    }
}

void AcousticPrunerWrapper::Cancel() {
    ASR_LOGI("%{public}s enter", __func__);
    const std::lock_guard lock(prunerMutex);
    if (!acPrunerPtr) {
        ASR_LOGE("Cancel acPrunerPtr is NULL");
        return;
    }
    acPrunerPtr->Cancel();
}

void AcousticPrunerWrapper::Release() {
    ASR_LOGI("%{public}s enter", __func__);
    const std::lock_guard lock(prunerMutex);
    // Resetting a null pointer does nothing, so Release may be called twice or without Create.
    acPrunerPtr.reset();
}

}  // namespace DodazOreduz::Asr
