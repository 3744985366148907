// Initialisation and teardown.

#include <utility>

#include "engine/engine_core.h"
#include "engine/guarded.h"
#include "frontend/silence_detector.h"
#include "lexicon/charactor_handler.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/memory_optimizer.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// Brings the engine up and takes it down again. InitEngine starts the two threads and queues the
// work; the main thread then reads the parameters, makes the decoder and the lexicon builder, and
// reports the outcome as an event. DestroyEngine settles the pending start, the lexicon request
// and the run under the mutex, releases it to join the threads, and frees the components once the
// threads are done. While the mutex is free, mTearingDown keeps new work out. After teardown the
// state is kEnd, from which InitEngine can begin anew.
constexpr uint32_t kQueueCapacity = 200;

// In sample buffers of 40 ms.
constexpr unsigned kKeywordAudioBuffers = 125;
// At 40 ms each, 640 buffers hold 25.6 s of audio, and the 125 of a keyword scene hold 5 s.
constexpr unsigned kCommandAudioBuffers = 640;

// The order matters: the scene decides first, and the composite setting counts only for scenes
// that are neither large-vocabulary nor multi-channel.
DecoderType ChooseDecoderType(const EngineSetup& setup) {
    if (IsLargeVocabularyScene(setup.mScene)) {
        return kDecoderTdnnNnet3;
    }
    if (IsMultiChannelScene(setup.mScene)) {
        return kDecoderMxcComposite;
    }
    return setup.mSupportDecoderComposite ? kDecoderPhoneComposite : kDecoderTdnnNnet2;
}

}  // namespace

// Success means that initialisation is queued, not done; its outcome follows as
// kEventInitFinished.
int EngineCore::InitEngine(std::string params) {
    ASR_LOGI("initEngine, %{public}p", this);
    const auto lock = Lock();
    // An engine in kError has to be destroyed, which takes it to kEnd, before it can be
    // initialised again.
    if (mEngineState.Bits() == EngineState::kError || mTearingDown) {
        ASR_LOGW("state(%{public}d) error", mEngineState.Bits());
        return kErrorGeneral;
    }
    // A repeated call succeeds without effect, and its parameters are dropped.
    if (!mEngineState.HasAny(EngineState::kCreated | EngineState::kEnd)) {
        ASR_LOGI("already inited");
        return kSuccess;
    }
    // Kept in a member, because the main thread parses them later.
    mInitParams = std::move(params);
    mEngineParams = MakeSharedNoThrow<LocalAsrEngineParams>();
    if (!mEngineParams || !CreateThreads() || !Post(mMainQueue, kMsgInit)) {
        ASR_LOGE("init failed");
        mEngineState.Reset(EngineState::kError);
        return kErrorGeneral;
    }
    // Queued behind kMsgInit, so the host hears that initialisation has finished before this load
    // begins.
    Post(mMainQueue, kMsgLoadDecodableInfo);
    // The main thread needs the mutex held here before it can handle kMsgInit, so this cannot
    // overwrite the state which that sets.
    mEngineState.Reset(EngineState::kInitializing);
    return kSuccess;
}

// What exists after a failure stays until teardown.
bool EngineCore::CreateThreads() {
    // Each initialisation gets new queues. A main thread left over from before compares its queue
    // with mMainQueue, and so notices that it is out of date.
    mMainQueue = MakeSharedNoThrow<Utils::MessageQueue>(kQueueCapacity);
    mFstMakerQueue = MakeSharedNoThrow<Utils::MessageQueue>(kQueueCapacity);
    // Shared between the new thread, which joins the old one, and the handler below, which puts it
    // back if no thread can be made.
    const auto previous = MakeSharedNoThrow<std::thread>();
    if (!mMainQueue || !mFstMakerQueue || !previous) {
        ASR_LOGE("message queue is null");
        return false;
    }
    // After a teardown from within the listener the old main thread may still be in there. Its successor waits for it.
    previous->swap(mMainThread);
    // Read before the new thread exists, as that thread changes the object by joining it.
    const bool hasPredecessor = previous->joinable();
    try {
        // Holding a share of the core keeps it alive until the thread has ended, even if the
        // engine is deleted by then.
        mMainThread = std::thread([self = shared_from_this(), queue = mMainQueue, previous] {
            if (previous->joinable()) {
                previous->join();
            }
            self->AsrEngineThreadMain(queue);
        });
    } catch (const std::exception&) {
        ASR_LOGE("create asr engine main thread failed");
        // Teardown can then still join the old thread; destroying a std::thread that is joinable
        // would end the process.
        previous->swap(mMainThread);
        return false;
    }
    try {
        mFstMakerThread = std::thread(&EngineCore::FstMakerThreadMain, shared_from_this(), mFstMakerQueue);
    } catch (const std::exception&) {
        ASR_LOGE("create fst maker main thread failed");
        // A main thread that waits for its predecessor is left to teardown: the predecessor may be our caller.
        if (Post(mMainQueue, kAsrEventQuit) && !hasPredecessor) {
            mMainThread.join();
        }
        return false;
    }
    return true;
}

// In the event the first parameter is 1 for success and 0 for failure, and the second is the error
// code.
EngineCore::EventInfo EngineCore::HandleInitEngine() {
    const int code = GuardedOr<int>("init engine", kErrorGeneral, [this] { return CreateComponents(); });
    if (code != kSuccess) {
        ASR_LOGW("init engine fail, ret %{public}d", code);
        // Drops what was made before the failure. The stores are atomic because GetCloudReportData
        // and CancelUpdateLexiconSync read these pointers without the mutex.
        std::atomic_store(&mDecoder, {});
        std::atomic_store(&mLexicon, {});
        mEngineState.Reset(EngineState::kError);
        return {kEventInitFinished, 0, code};
    }
    mEngineState.Reset(EngineState::kInitialized);
    ASR_LOGI("init engine success");
    return {kEventInitFinished, 1, kSuccess};
}

// Parsing comes first, as it fills mSetup, from which the later steps choose decoder, paths and
// builder.
int EngineCore::CreateComponents() {
    if (!ParseInitParams(mInitParams, mSetup, *mEngineParams)) {
        return kErrorBadParams;
    }
    if (CreateDecoder() != kSuccess) {
        ASR_LOGE("Create decoder failed");
        return kErrorGeneral;
    }
    if (IsLargeVocabularyScene(mSetup.mScene)) {
        DecoderResourceConfigs configs = ResourceConfigs(false);
        if (!mDecoder->LoadResource(configs, mEngineParams)) {
            ASR_LOGE("lvcsr load res fail");
            return kErrorComponent;
        }
        // The first start then skips loading. Its decodable info is loaded by
        // kMsgLoadDecodableInfo instead.
        mNeedLoadResource = false;
    }
    if (CreateLexiconBuilder() != kSuccess) {
        ASR_LOGE("Create lexicon builder failed");
        return kErrorGeneral;
    }
    return kSuccess;
}

int EngineCore::CreateDecoder() {
    const auto decoder = mParts.makeDecoder(ChooseDecoderType(mSetup));
    if (!decoder) {
        ASR_LOGE("create decoder failed");
        return kErrorCreateDecoder;
    }
    // A composite makes its members in InitBufferQueue, from what it is told before.
    decoder->SetCompositeNum(mSetup.mChannelCount, static_cast<int>(mEngineParams->composite_num_));
    decoder->SetCompositeFeature(mSetup.mKws2SupportE2e);
    decoder->SetDecoderInfos(mEngineParams->decoder_infos_);
    decoder->SetNormalDecoderType(mSetup.mNormalDecoderType);
    if (decoder->InitBufferQueue(IsKeywordScene(mSetup.mScene) ? kKeywordAudioBuffers : kCommandAudioBuffers) != 0) {
        ASR_LOGE("init decoder buffer queue failed");
        return kErrorGeneral;
    }

    auto detector = MakeSharedNoThrow<SilenceDetector>();
    if (!detector) {
        ASR_LOGE("detector is null");
        return kErrorGeneral;
    }
    decoder->SetVoiceDetector(std::move(detector));

    auto listener = MakeDecoderListener();
    if (!listener) {
        ASR_LOGE("creat decoder listener failed");
        return kErrorComponent;
    }
    decoder->SetListener(std::move(listener));
    decoder->SetPlatformFeature(mSetup.mPlatformFeature);
    // Stored last, so a thread that reads the pointer without the mutex finds either no decoder or
    // one that is fully set up. On the failures above, mDecoder is left untouched.
    std::atomic_store(&mDecoder, decoder);
    return kSuccess;
}

int EngineCore::CreateLexiconBuilder() {
    const bool largeVocabulary = IsLargeVocabularyScene(mSetup.mScene);
    const auto lexicon =
        largeVocabulary ? mParts.makeLexicon(LexiconType::kLargeVocabulary, mSetup.mResPath, mSetup.PackageFolder())
                        : mParts.makeLexicon(LexiconType::kFstMake, "", "");
    if (!lexicon) {
        return kErrorNoMemory;
    }
    if (lexicon->Init() != kSuccess) {
        return kErrorGeneral;
    }
    // Must precede HandleLvcsrInitLexicon, which reaches the builder through mLexicon.
    std::atomic_store(&mLexicon, lexicon);
    if (largeVocabulary) {
        HandleLvcsrInitLexicon();
        ASR_LOGI("Lexicon build ok");
    }
    return kSuccess;
}

bool EngineCore::HandleloadDecodableInfo() {
    if (!IsLargeVocabularyScene(mSetup.mScene)) {
        return true;
    }
    // The decoder may be missing, since this message is queued before it is known whether
    // initialisation succeeds.
    if (mDecoder && !mDecoder->LoadDecodableInfo()) {
        ASR_LOGE("lvcsr load nnet simple fail");
        return false;
    }
    return mEngineParams->LoadParams(mSetup.mScene, mSetup.mResPath, false);
}

void EngineCore::DestroyEngine() {
    ASR_LOGI("DestroyEngine, %{public}p", this);
    auto lock = Lock();
    // Another thread's teardown is waiting for the listener, so the listener cannot wait for that.
    mChanged.wait(lock, [this] { return !mTearingDown || IsOnMainThread(); });
    // True here only on the main thread, during a teardown by another thread that is waiting for
    // this one to finish.
    if (mTearingDown) {
        return;
    }
    mTearingDown = true;
    if (mEngineState.HasAny(EngineState::kCreated | EngineState::kEnd)) {
        ASR_LOGW("alread destroyed, engine state is %{public}d", mEngineState.Bits());
        FinishThreads(lock);  // A teardown from within the listener has left the main thread.
    } else {
        InternalDestroyEngine(lock);
    }
    mTearingDown = false;
    // Lets a DestroyEngine on another thread go on; it finds kEnd and has at most a leftover main
    // thread to join.
    mChanged.notify_all();
}

void EngineCore::InternalDestroyEngine(std::unique_lock<std::mutex>& lock) {
    // Settles a queued start first, so that its message, still to be handled, finds an outcome and
    // the run can be ended like one that had begun.
    FinishPendingStart();
    // Cancelling the build before the threads are joined keeps the join from having to wait for it
    // to run its full course.
    AbandonLexiconRequest();
    if (mEngineState.HasAny(EngineState::kRecognizing)) {
        EndRecognition(Ending::kCancel);
    }
    // Has to come before the release of the components, which the threads may still be using.
    FinishThreads(lock);

    Guarded("release lexicon", [this] { ReleaseLexiconBuilder(); });
    Guarded("unload resource", [this] { UnloadDecoderResource(); });
    std::atomic_store(&mDecoder, {});
    mEngineParams.reset();
    Utils::CharactorHandler::ReleaseInstance();
    Utils::MemoryOptimizer::ForcePurgeThreadCache();
    // Cleared after ReleaseLexiconBuilder, which still asks for the scene.
    mSetup.mScene = kSceneNone;
    mEngineState.Reset(EngineState::kEnd);
}

// The main thread still delivers the events that are queued, unless it is the one that is tearing down.
void EngineCore::FinishThreads(std::unique_lock<std::mutex>& lock) {
    const auto finish = [](std::thread thread, const Queue& queue) {
        // Without memory for the message the thread cannot be told to end, and is not waited for.
        const bool quitting = !queue || Post(queue, kAsrEventQuit);
        if (thread.joinable()) {
            quitting ? thread.join() : thread.detach();
        }
    };
    // Both handles are moved out under the mutex, which is then released, because the threads need
    // it to finish the message in hand. Joining with it held would deadlock.
    std::thread fstMakerThread = std::move(mFstMakerThread);
    std::thread mainThread = IsOnMainThread() ? std::thread() : std::move(mMainThread);
    lock.unlock();
    // The graph-maker thread goes first, so that what it still posts to the main queue lies ahead
    // of the quit message there.
    finish(std::move(fstMakerThread), mFstMakerQueue);
    // On the main thread itself the handle passed is empty, but the quit message is posted all the
    // same, and ends the loop once the listener has returned. The thread stays in mMainThread for
    // a later teardown or initialisation to join.
    finish(std::move(mainThread), mMainQueue);
    lock.lock();
    mFstMakerQueue.reset();
    mMainQueue.reset();
}

}  // namespace DodazOreduz::Speech::Asr
