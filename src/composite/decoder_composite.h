#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "composite/msg_info.h"
#include "decoder/asr_decoder.h"
#include "utils/message_queue.h"

namespace DodazOreduz::Speech::Asr {

// A decoder made of member decoders: what the multi-channel and the two-stage composite have in common.
//
// The members post their events into a queue. From InitDecoder to ReleaseDecoder a thread of the composite's takes them
// out, one at a time, and it alone notifies the composite's own listener. A composite sends no kAsrEventEnded: its
// owner ends every run.
//
// The destructor of every concrete class must begin with InternalRelease, since the thread calls virtual functions.
class DecoderComposite : public AsrDecoder {
public:
    // Also makes the members, which then stay the same for the composite's life.
    int InitBufferQueue(unsigned count) override;
    bool SetPostProcessor(int scene) override;
    // If one member cannot start, none is left running.
    bool StartDecoding() override;
    // Events that are still queued are handled first.
    void ReleaseDecoder() override { InternalRelease(); }

    void SetVoiceDetector(std::shared_ptr<VoiceDetector> detector) override {
        Forward(&AsrDecoder::SetVoiceDetector, detector);
    }
    void SetAutoQuit(bool autoQuit) override { Forward(&AsrDecoder::SetAutoQuit, autoQuit); }
    void EnableDBNorm(unsigned short max) override { Forward(&AsrDecoder::EnableDBNorm, max); }
    void SetDecExtFunction(DecExtFunction& ext) override { Forward(&AsrDecoder::SetDecExtFunction, ext); }
    void StopDecoding() override { Forward(&AsrDecoder::StopDecoding); }
    void CancelDecoding() override { Forward(&AsrDecoder::CancelDecoding); }
    void UpdateWordConfThres() override { Forward(&AsrDecoder::UpdateWordConfThres); }

protected:
    // The members' requests for acceleration go to the owner, or nowhere.
    enum class Acceleration { kIgnored, kPassedOn };

    DecoderComposite(const char* logTag, Acceleration acceleration) : mLogTag(logTag), mAcceleration(acceleration) {}

    // Fills mDecoders, unless it has done so before.
    virtual bool CreateDecoders() = 0;
    virtual bool InitMember(AsrDecoder& member, const std::shared_ptr<LocalAsrEngineParams>& params) {
        return member.InitDecoder(params);
    }
    // On the composite's thread. It gets the members' results, their sync events, and other events that have a text.
    // An exception is logged and costs only that event.
    virtual void ProcessDecoderEvents(const Utils::Message& message) = 0;

    // The end of InitDecoder: initialises the members and starts the thread. A failure releases the composite.
    bool BeginRun(const std::shared_ptr<LocalAsrEngineParams>& params);
    void InternalRelease();

    void NotifyOwner(const MsgInfo& info) const;

    template <typename Operation, typename... Args>
    void Forward(Operation operation, Args&&... args) const {
        for (const auto& member : mDecoders) {
            ((*member).*operation)(args...);
        }
    }

    std::vector<std::shared_ptr<AsrDecoder>> mDecoders;

private:
    bool InitMembers(const std::shared_ptr<LocalAsrEngineParams>& params);
    bool StartThread();
    void CompositeThreadMain();

    const char* const mLogTag;
    const Acceleration mAcceleration;

    std::shared_ptr<Utils::MessageQueue> mMsgQueue;
    std::shared_ptr<Utils::Message> mQuitMsg;  // Made in advance, so that a release cannot fail for want of it.
    std::thread mMsgThread;
};

}  // namespace DodazOreduz::Speech::Asr
