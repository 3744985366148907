// The life of one recognition.

#include <utility>

#include "engine/engine_core.h"
#include "engine/guarded.h"
#include "utils/log.h"
#include "utils/memory_optimizer.h"
#include "utils/sched_utils.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// Takes a recognition from its queued start to its end. StartRecognize only creates the run and
// posts it; the main thread carries it out, unless a stop, cancel or teardown comes first and does
// so itself. Audio is accepted from the moment the start is queued, which is why both of these
// bits count as running. Every way out goes through EndRecognition, which shuts off audio before
// it stops the decoder. Except for WriteAudio and GetCloudReportData, these methods run with the
// engine mutex held.
constexpr uint32_t kRunning = EngineState::kStarting | EngineState::kRecognizing;
constexpr int kEnrollmentGain = 2;

}  // namespace

// Returns before anything is loaded, and the outcome comes as an event. A call during a run, or
// before the engine is ready, is logged and dropped.
void EngineCore::StartRecognize(std::string params) {
    ASR_LOGI("StartRecognize, %{public}p", this);
    const auto lock = Lock();
    ASR_LOGI("StartRecognize engine state %{public}d", mEngineState.Bits());
    if (!mEngineState.IsReady() || mEngineState.HasAny(kRunning) || mTearingDown) {
        ASR_LOGW("state(%{public}d) error", mEngineState.Bits());
        return;
    }
    const auto run = std::make_shared<Run>();
    // Numbers start at 1, so a cancel before the first run, which stores 0, hides no run.
    run->number = mRun ? mRun->number + 1 : 1;
    run->params = std::move(params);
    if (Post(mMainQueue, kMsgStart, 0, run)) {
        // Stored atomically, as decoding threads read mRun without the mutex to tag their
        // messages.
        std::atomic_store(&mRun, run);
        // Events of the cancelled run stay hidden by their number, so the flag can go.
        mRecognizeCancelled = false;
        mEngineState.Change(EngineState::kInitialized | EngineState::kRecognized, EngineState::kStarting);
    }
}

void EngineCore::WriteAudio(unsigned char* data, int length, int offset, int count) {
    // Not the engine mutex, which is held while a start loads its resources and would block the
    // thread that supplies audio. EndRecognition clears the state under this same lock, so the
    // test below stays true for the whole write.
    const std::lock_guard lock(mAudioMutex);
    if (!mEngineState.HasAny(kRunning)) {
        ASR_LOGW("state(%{public}d) error", mEngineState.Bits());
        return;
    }
    // The decoder exists, and stays the same, throughout a run.
    mDecoder->WriteAudio(data, length, offset, count);
}

void EngineCore::StopRecognize() {
    ASR_LOGI("StopRecognize, %{public}p", this);
    const auto lock = Lock();
    // A stop that overtakes its start carries the start out here, so the run is begun and ended in
    // order instead of being left to begin after the stop.
    FinishPendingStart();
    if (mEngineState.HasAny(EngineState::kRecognizing)) {
        EndRecognition(Ending::kStop);
    }
}

void EngineCore::CancelRecognize() {
    ASR_LOGI("CancelRecognize, %{public}p", this);
    const auto lock = Lock();
    // Set before the pending start is settled, so that HandleStartRecognize gives up at once and
    // loads nothing.
    mRecognizeCancelled = true;
    mLastCancelledRun = mRun ? mRun->number : 0;
    FinishPendingStart();
    if (mEngineState.HasAny(EngineState::kRecognizing)) {
        EndRecognition(Ending::kCancel);
    }
}

void EngineCore::UnloadModel() {
    ASR_LOGI("UnloadModel, %{public}p", this);
    const auto lock = Lock();
    // Other scenes unload at the end of each run; a large-vocabulary model stays loaded between
    // runs until this is called.
    if (IsLargeVocabularyScene(mSetup.mScene)) {
        UnloadDecoderResource();
    }
}

// Works without the mutex; its own share keeps the decoder alive through the call. With no decoder
// it returns null and leaves length as it was.
std::shared_ptr<unsigned char> EngineCore::GetCloudReportData(unsigned decoderId, int channelId, int& length) {
    const auto decoder = std::atomic_load(&mDecoder);
    return decoder ? decoder->GetCloudReportData(decoderId, channelId, length) : nullptr;
}

// The start's message stays in the queue, and reports the outcome in its turn.
void EngineCore::FinishPendingStart() {
    if (mEngineState.HasAny(EngineState::kStarting)) {
        ASR_LOGI("starting recoginzer now, wait");
        CarryOutStart();
    }
}

// Expects the mutex and the state kStarting. Whichever thread gets here first does the work, and
// startCode keeps the main thread from doing it again.
void EngineCore::CarryOutStart() {
    mRun->startCode = GuardedOr<int>("start recognize", kErrorGeneral, [this] { return HandleStartRecognize(); });
    // Copied into the run, so that its results name this scene even after a later start has
    // changed mSetup.
    mRun->scene = mSetup.mScene;
    if (mRun->startCode == kSuccess) {
        mEngineState.Change(EngineState::kStarting, EngineState::kRecognizing);
    } else {
        // A failed start has to be ended too, to give back the slot and leave kStarting; otherwise
        // no further start would be accepted.
        EndRecognition(Ending::kCancel);
    }
    ASR_LOGI("post startDecodingSem");
}

int EngineCore::HandleStartRecognize() {
    if (mRecognizeCancelled) {
        ASR_LOGI("cancel start recognize");
        return kErrorGeneral;
    }
    if (!mSlot.Acquire()) {
        // Hosts get this error twice: as the start's outcome, and then on its own.
        Post(mMainQueue, kAsrEventError, kErrorTooManyEngines, mRun);
        return kErrorTooManyEngines;
    }
    // Has to come before SwitchScenario, which works from the scene and options read here.
    if (!RunParamsReader(mSetup, mOptions, mEngineParams.get(), mDecoder.get()).ParseRecognitionParams(mRun->params)) {
        ASR_LOGE("parse recognition params failed");
        return kErrorBadParams;
    }
    // Until the next result; a host's own thread is not the engine's to bind.
    if (mOptions.mNativeBind && IsOnMainThread()) {
        Utils::SchedUtils::BindFastCpus();
    }
    if (SwitchScenario() != kSuccess) {
        ASR_LOGE("switch scenario failed");
        return kErrorGeneral;
    }
    mEngineParams->Publish();
    // Comes last, when scene, resources and parameters are in place, as decoding threads may
    // report from here on.
    if (!mDecoder->StartDecoding()) {
        ASR_LOGE("start decoding fail");
        return kErrorStartDecoding;
    }
    return kSuccess;
}

// The codes tell the steps apart, but the caller turns each failure into kErrorGeneral, so the
// host does not see them.
int EngineCore::SwitchScenario() {
    SetDecoderExtFunction();
    if (!mDecoder->SetPostProcessor(mSetup.mScene)) {
        ASR_LOGE("set post processor fail");
        return kErrorGeneral;
    }
    if (LoadDecoderResource() != kSuccess) {
        ASR_LOGE("Load decoder resource failed");
        return kErrorBadParams;
    }
    if (!mDecoder->InitDecoder(mEngineParams)) {
        ASR_LOGE("init decoder fail");
        return kErrorComponent;
    }
    mDecoder->SetAutoQuit(mOptions.mAutoQuit);
    return kSuccess;
}

void EngineCore::SetDecoderExtFunction() {
    // A fresh object for each run, so the gain or multi-channel mode of an earlier scene is not
    // carried over.
    DecExtFunction ext;
    if (mSetup.mScene == kSceneEnrollment) {
        ext.mGain = kEnrollmentGain;
    } else if (IsMultiChannelScene(mSetup.mScene)) {
        ext.mMultiChannel = true;
        ext.mDecodeMode = kDecodeModeRealTime;
    } else {
        ASR_LOGI("no ext func for scene %{public}d", mSetup.mScene);
        mOptions.mVoiceInterface = false;
    }
    mDecoder->SetDecExtFunction(ext);
}

int EngineCore::LoadDecoderResource() {
    if (mNeedLoadResource) {
        DecoderResourceConfigs configs = ResourceConfigs(mOptions.mHalfModel);
        if (!mDecoder->LoadResource(configs, mEngineParams)) {
            ASR_LOGE("load res failed");
            return kErrorLoadResource;
        }
        if (!mDecoder->LoadDecodableInfo()) {
            ASR_LOGE("load decodable info failed");
            return kErrorLoadResource;
        }
        // Cleared after both loads have succeeded, so a failure at either makes the next start
        // load again.
        mNeedLoadResource = false;
    }
    if (IsLargeVocabularyScene(mSetup.mScene)) {
        UpdateFstRes(false);
        // Lets a lexicon update that waits for this start go on. It is woken by the notification,
        // but cannot continue until the mutex is released.
        mRun->graphsUpdated = true;
        mChanged.notify_all();
    }
    return kSuccess;
}

DecoderResourceConfigs EngineCore::ResourceConfigs(bool halfModel) const {
    DecoderResourceConfigs configs;
    configs.mScene = mSetup.mScene;
    configs.mHalfModel = halfModel;
    // The online lexicon path is read at each load, so a folder that UpdateFstRes has set since
    // then takes effect with the next one.
    configs.SetResourcePaths(mSetup.mAcMdlPath, mSetup.mResPath, mSetup.mOnlineLexiconResPath, mSetup.mDataPath);
    return configs;
}

// Every end of a run, a failed start too. Unloading lets the next start pick up a graph set built in the meantime.
void EngineCore::EndRecognition(Ending ending) {
    {
        // Waits for a write in progress, and later writes find the running bits cleared. The lock
        // ends with this block, so writers are turned away at once rather than held up while
        // decoding stops.
        const std::lock_guard lock(mAudioMutex);
        mEngineState.Change(kRunning, EngineState::kRecognized);
    }
    // Done outside the guarded part, so the slot is given back even if the decoder throws.
    mSlot.Release();
    Guarded("end recognize", [&] {
        ending == Ending::kStop ? mDecoder->StopDecoding() : mDecoder->CancelDecoding();
        mDecoder->ReleaseDecoder();
        if (!IsLargeVocabularyScene(mSetup.mScene)) {
            UnloadDecoderResource();
        }
        mDecoder->ClearBufferQueue();
    });
    Utils::MemoryOptimizer::ForcePurgeThreadCache();
}

void EngineCore::UnloadDecoderResource() {
    // Set even without a decoder, so the next start loads again.
    mNeedLoadResource = true;
    if (mDecoder) {
        mDecoder->UnloadResource();
    }
}

}  // namespace DodazOreduz::Speech::Asr
