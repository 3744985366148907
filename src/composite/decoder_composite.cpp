/*
 * Lets several member decoders act as one. BeginRun makes a new queue and quit message, gives the
 * members a shared listener that posts into the queue, and last starts the thread that passes each
 * message to the subclass's ProcessDecoderEvents. InternalRelease takes this down in an order that
 * keeps the thread's data alive: quit message, join, queue, members. InitBufferQueue and
 * StartDecoding reach the members directly, in the order of mDecoders.
 */
#include "composite/decoder_composite.h"

#include <algorithm>
#include <utility>

#include "dodaz_asr/error_code.h"
#include "postprocess/post_processor_factory.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::Message;
using Utils::MessageQueue;

constexpr uint32_t kQueueCapacity = 100;

// Serves one run. It shares the run's queue, so whatever a member sends after the release reaches nobody.
class DecoderCompositeListener : public AsrDecoderListener {
public:
    DecoderCompositeListener(std::shared_ptr<MessageQueue> queue, std::shared_ptr<AsrDecoderListener> accelerator)
        : mQueue(std::move(queue)), mAccelerator(std::move(accelerator)) {}

    void Notify(int event, int param1, int param2, const std::string& text) override {
        const auto message = [&] { return MakeSharedNoThrow<Message>(event, param1, param2, text); };
        if (event == kAsrEventResult || event == kAsrEventSyncReached) {
            // The loss of one of these would leave a decision waiting for the rest of the run.
            mQueue->ForceSendMsg(message());
        } else if (!text.empty()) {
            mQueue->SendMsg(message());
        }
    }

    // Goes round the queue: the owner gets the request on the member's calling thread, in no fixed
    // order with queued events. A null accelerator means that requests are ignored.
    void SetAcceleration(bool on) override {
        if (mAccelerator) {
            mAccelerator->SetAcceleration(on);
        }
    }

private:
    const std::shared_ptr<MessageQueue> mQueue;
    const std::shared_ptr<AsrDecoderListener> mAccelerator;
};

}  // namespace

int DecoderComposite::InitBufferQueue(unsigned count) {
    const auto init = [count](const auto& member) { return member->InitBufferQueue(count) == kSuccess; };
    // CreateDecoders has to come first, since it fills the list that all_of walks.
    return CreateDecoders() && std::all_of(mDecoders.begin(), mDecoders.end(), init) ? kSuccess : kErrorGeneral;
}

bool DecoderComposite::SetPostProcessor(int scene) {
    // The composite never runs its own: making it checks the scene, also for members that do not ask the factory.
    mPostProcessor = PostProcessorFactory::CreatePostProcessor(scene);
    if (!mPostProcessor) {
        ASR_LOG(kZemtaError, mLogTag, "post processor is null");
        ReleaseDecoder();
        return false;
    }
    // Members before the failing one already have the new scene, so a refusal releases them all.
    for (const auto& member : mDecoders) {
        if (!member->SetPostProcessor(scene)) {
            ASR_LOG(kZemtaError, mLogTag, "set post processor failed");
            ReleaseDecoder();
            return false;
        }
    }
    return true;
}

bool DecoderComposite::BeginRun(const std::shared_ptr<LocalAsrEngineParams>& params) {
    mMsgQueue = MakeSharedNoThrow<MessageQueue>(kQueueCapacity);
    mQuitMsg = MakeSharedNoThrow<Message>(kAsrEventQuit);
    if (!mMsgQueue || !mQuitMsg) {
        ASR_LOG(kZemtaError, mLogTag, "alloc Composite msg failed");
    } else if (InitMembers(params) && StartThread()) {
        return true;
    }
    // The virtual call rather than InternalRelease, so that a subclass cleans up as well:
    // MxcDecoderComposite drops its merger there.
    ReleaseDecoder();
    return false;
}

bool DecoderComposite::InitMembers(const std::shared_ptr<LocalAsrEngineParams>& params) {
    const auto listener = MakeSharedNoThrow<DecoderCompositeListener>(
        mMsgQueue, mAcceleration == Acceleration::kPassedOn ? mListener : nullptr);
    if (!listener) {
        ASR_LOG(kZemtaError, mLogTag, "creat DecoderListener fail");
        return false;
    }
    // The listener is set before the init, so that events sent during it reach the queue, where
    // they wait for the thread.
    return std::all_of(mDecoders.begin(), mDecoders.end(), [&](const auto& member) {
        member->SetListener(listener);
        return InitMember(*member, params);
    });
}

bool DecoderComposite::StartThread() {
    try {
        mMsgThread = std::thread(&DecoderComposite::CompositeThreadMain, this);
        return true;
    } catch (const std::exception&) {
        ASR_LOG(kZemtaError, mLogTag, "create msg loop thread failed");
        return false;
    }
}

bool DecoderComposite::StartDecoding() {
    const auto failed = std::find_if_not(mDecoders.begin(), mDecoders.end(),
                                         [](const auto& member) { return member->StartDecoding(); });
    if (failed == mDecoders.end()) {
        return true;
    }
    // If the third of four members fails, the first two are cancelled and the fourth was never
    // started.
    std::for_each(mDecoders.begin(), failed, [](const auto& member) { member->CancelDecoding(); });
    return false;
}

void DecoderComposite::CompositeThreadMain() {
    ASR_LOG(kZemtaInfo, mLogTag, "composite thread enter");
    for (auto message = mMsgQueue->ReceiveMsg(); message->mId != kAsrEventQuit; message = mMsgQueue->ReceiveMsg()) {
        // Caught inside the loop: an exception that left the thread function would end the process
        // through std::terminate.
        try {
            ProcessDecoderEvents(*message);
        } catch (...) {
            ASR_LOG(kZemtaError, mLogTag, "exception ...");
        }
    }
    ASR_LOG(kZemtaInfo, mLogTag, "composite thread exit");
}

void DecoderComposite::NotifyOwner(const MsgInfo& info) const {
    if (mListener) {
        mListener->Notify(info.event, info.param1, info.param2, info.text);
    }
}

void DecoderComposite::InternalRelease() {
    // False after a join, so a second release, as from a destructor after ReleaseDecoder, sends no
    // quit message. The composite's own thread must not come here, as it cannot join itself.
    if (mMsgThread.joinable()) {
        mMsgQueue->ForceSendMsg(std::move(mQuitMsg));
        mMsgThread.join();
    }
    mMsgQueue.reset();
    if (mPostProcessor) {
        mPostProcessor->ReleaseProcessor();
    }
    // Members go last, because events handled before the quit message may still call them, as
    // RequestSync does.
    Forward(&AsrDecoder::ReleaseDecoder);
}

}  // namespace DodazOreduz::Speech::Asr
