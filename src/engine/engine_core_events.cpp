// The main thread: from the decoder's notifications and the engine's own messages to the host's events.

#include <sys/prctl.h>

#include <utility>

#include "engine/engine_core.h"
#include "engine/guarded.h"
#include "engine/json_object.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"
#include "utils/sched_utils.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// Turns queued messages into events for the host's listener. Decoding threads post their
// notifications, each tagged with the run that was current at that moment, and the main thread
// takes them off the queue together with the engine's own messages. Under the mutex a message is
// translated into an event, and checked against a cancel; the listener is called after the mutex
// is released. The run carried by a message, rather than the engine's present state, decides which
// scene a result names and whether a late event still counts.
constexpr char kLogTag[] = "LocalAsrEngine";

// Text that is not a JSON object is replaced by an empty one, so the host still gets a result with
// the engine type and the scene in it.
std::string MakeResult(const std::string& decoderResult, int scene) {
    auto result = ParseJsonObject(decoderResult);
    if (!result) {
        ASR_LOGW("parse decoder result fail");
        result.emplace();
    }
    (*result)[ParamKey::kEngineType] = "local_engine";
    (*result)[ResultKey::kScenarioType] = scene;
    return result->toStyledString();
}

}  // namespace

// Runs on decoding threads, without the engine's mutex. The engine joins them before it begins another run.
class EngineCore::LocalAsrDecoderListener : public AsrDecoderListener {
public:
    LocalAsrDecoderListener(EngineCore& engine, Queue queue) : mEngine(engine), mQueue(std::move(queue)) {}

    // Ids below kAsrEventSpeechStart, and 12 (kMsgLexiconUpdated), are the engine's own, so a
    // decoder event with one of them is dropped: the main thread would take it for an engine
    // message with another payload. Without memory for the message the event is lost.
    void Notify(int event, int param1, int param2, const std::string& text) override {
        const bool isDecoderEvent = event >= kAsrEventSpeechStart && event != kMsgLexiconUpdated;
        auto message = isDecoderEvent ? MakeSharedNoThrow<Message>(event, param1, param2, text) : nullptr;
        if (!message) {
            return;
        }
        // Loaded atomically, because StartRecognize replaces mRun under a mutex that this thread
        // does not hold.
        message->mPayload1 = std::atomic_load(&mEngine.mRun);
        // A listener that falls behind misses only what the next event supersedes.
        if (event == kAsrEventLevel || event == kAsrEventPartialResult) {
            mQueue->SendMsg(std::move(message));
        } else {
            mQueue->ForceSendMsg(std::move(message));
        }
    }

    void SetAcceleration(bool on) override {
        // The local share keeps the listener alive for the call, even if the engine is given
        // another one meanwhile.
        if (const auto listener = std::atomic_load(&mEngine.mListener)) {
            tInDecoderCallback = true;
            Guarded("set acceleration", [&] { listener->SetAcceleration(on); });
            tInDecoderCallback = false;
        }
    }

private:
    EngineCore& mEngine;
    // An own share of the queue, so posting still works after teardown has reset mMainQueue.
    const Queue mQueue;
};

// Needs mMainQueue, so the threads' queues must exist first. Null means no memory, which
// CreateDecoder turns into an error.
std::shared_ptr<AsrDecoderListener> EngineCore::MakeDecoderListener() {
    return MakeSharedNoThrow<LocalAsrDecoderListener>(*this, mMainQueue);
}

void EngineCore::AsrEngineThreadMain(const Queue& queue) {
    prctl(PR_SET_NAME, "AsrEngineThread");
    // Thread-local, so a call that comes back from the listener on this thread can be told from
    // one made on another thread.
    tMainThreadOf = this;
    for (;;) {
        const auto message = queue->ReceiveMsg();
        // Without the lock, as a failed initialisation waits for this under it.
        if (message->mId == kAsrEventQuit) {
            return;
        }
        auto lock = Lock();
        // After a teardown from within the listener, what is still queued belongs to an engine that is gone.
        if (queue != mMainQueue) {
            return;
        }
        Guarded("process events", [&] {
            const EventInfo event = ProcessEngineEvents(*message);
            // Decided while the mutex is still held, because the cancel marks may change as soon
            // as it is released. A cancel that comes after the unlock no longer holds this event
            // back.
            const bool deliver = event.mType != kEventNone && !IsHiddenByCancel(event, *message);
            // If processing throws before this, the lock is released at the end of the loop's pass
            // instead.
            lock.unlock();
            const auto listener = std::atomic_load(&mListener);
            if (deliver && listener) {
                listener->Notify(event.mType, event.mParam1, event.mParam2, event.mText);
            }
        });
    }
}

EngineCore::EventInfo EngineCore::ProcessEngineEvents(const Message& message) {
    const auto run = RunOf(message);
    // A finished run keeps its own scene, as a later start may have changed the one in mSetup.
    const int scene = run ? run->scene : mSetup.mScene;
    switch (message.mId) {
        case kMsgInit:
            return HandleInitEngine();
        case kMsgLoadDecodableInfo:
            HandleloadDecodableInfo();
            return {};
        case kMsgStart:
            // The code is already set if a stop, a cancel or a teardown carried the start out
            // first. If it is not, this run is still mRun, on which CarryOutStart works, because
            // no other start is accepted while this one is pending.
            if (!run->startCode) {
                CarryOutStart();
            }
            return run->startCode == kSuccess ? EventInfo{kEventStarted} : EventInfo{kEventError, *run->startCode};
        case kMsgLexiconUpdated:
            return HandleLexiconUpdated(message);
        case kAsrEventSpeechStart:
            return {kEventSpeechStart};
        case kAsrEventLevel:
            return {kEventLevel, message.mArg1};
        case kAsrEventPartialResult:
            return {kEventPartialResult, 0, 0, message.mText};
        case kAsrEventResultFollows:
            return {kEventResultFollows};
        case kAsrEventResult:
            Utils::SchedUtils::UnbindCpus();
            return {kEventResult, 0, 0, MakeResult(message.mText, scene)};
        case kAsrEventEnded:
            // The host may have ended this run meanwhile, and begun another.
            if (run == mRun && mEngineState.HasAny(EngineState::kRecognizing)) {
                EndRecognition(Ending::kStop);
            }
            return {kEventEnded};
        case kAsrEventBoundaryResult:
            return {kEventBoundaryResult, 0, 0, MakeResult(message.mText, scene)};
        case kAsrEventReport:
            return {kEventReport, 0, 0, message.mText};
        case kAsrEventError:
            return {kEventError, message.mArg1};
        default:
            return {};
    }
}

// Cancelling run 3 sets the flag and stores 3, which hides recognition events until the next
// start. Run 4 clears the flag, but a late event of run 3 stays hidden, as 3 <= 3, while those of
// run 4 pass. Messages without a run are hidden only while the flag is set.
bool EngineCore::IsHiddenByCancel(const EventInfo& event, const Message& message) const {
    if (event.mType == kEventInitFinished || event.mType == kEventLexiconUpdated) {
        return false;
    }
    const auto run = RunOf(message);
    return mRecognizeCancelled || (run && run->number <= mLastCancelledRun);
}

// A kMsgLexiconUpdated message carries a LexiconRequest, which must not be cast to a Run. Messages
// without a payload give null.
std::shared_ptr<EngineCore::Run> EngineCore::RunOf(const Message& message) {
    return message.mId == kMsgLexiconUpdated ? nullptr : std::static_pointer_cast<Run>(message.mPayload1);
}

}  // namespace DodazOreduz::Speech::Asr
