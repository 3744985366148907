#pragma once

#include <json/forwards.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "decoder/asr_decoder.h"

namespace DodazOreduz::Speech::Utils {
class SilenceBuf;
}

namespace DodazOreduz::Speech::Asr {

// A decoder that takes its audio from the queue on a thread of its own: what the TDNN and the end-to-end decoders
// have in common.
//
// The destructor of every concrete class must begin with EndRun, or with a release, which begins with it, since the
// thread calls virtual functions.
class ThreadedDecoder : public AsrDecoder {
public:
    void SetDecExtFunction(DecExtFunction& ext) override;
    void StopDecoding() override;
    void CancelDecoding() override;

protected:
    struct BufferReturn {
        ThreadedDecoder* owner;
        void operator()(Utils::SampleBuffer* buffer) const { owner->ReleaseSampleBuffer(buffer); }
    };
    // Goes back to the free queue when it is dropped.
    using HeldBuffer = std::unique_ptr<Utils::SampleBuffer, BufferReturn>;

    ThreadedDecoder(unsigned decoderId, int channel, int channelNum, int sampleBufSize);

    // The owner's side.

    // Ends any run and readies the flags and the report hold for the next. Queued audio stays.
    void ResetRun();
    bool StartThread();
    // Cancels and joins the thread if there is one, and clears mInited.
    void EndRun();
    // EndRun; then drops the audio, the post-processor and the report ring, and releases the voice detector.
    void ReleaseRun();

    // The decoding thread's side.

    // The thread's work. An exception is logged and ends the thread without a further event.
    virtual void DecodeThreadMain() = 0;

    // Whether the latest result is too long to go on; nothing for a decoder that has no such limit.
    virtual std::optional<bool> ExceedsMaxLen() const { return std::nullopt; }

    // Whether the reasons for quitting are also logged in a run that only a stop or a cancel can make quit.
    virtual bool LogsEveryQuit() const { return false; }

    // Polls until there is a sample buffer, and hands it to WriteHookData. Empty when the run is to end.
    HeldBuffer NextSampleBuffer();

    void Notify(AsrEventType event, const std::string& text = {}, int param1 = 0) const;

    // If the requested chunk is done, sends `latestResult` and kAsrEventSyncReached; the caller then starts afresh.
    bool AnswerSyncRequest(uint32_t chunksDone, const std::string& latestResult);

    // Call it after every chunk, with the chunk's result if that asks for a report, and else with "". Two chunks after
    // such a result it saves the recent audio and sends the result again, as `markAsReport` has changed it.
    void HoldReport(const std::string& reportJson, void (*markAsReport)(Json::Value& result));

    std::atomic<bool> toStop = false;
    std::atomic<bool> toCancel = false;
    bool endOfUtterance = false;
    bool earlyStop = false;  // The post-processor has asked to quit.

    bool mInited = false;
    bool mMultiChannel = false;
    int mGain = 1;

    // The most recent audio, in mReportBufferNum sample buffers. The derived decoder makes and fills it.
    std::shared_ptr<Utils::SilenceBuf> mReportSilenceBuf;
    uint32_t mReportBufferNum = 0;

private:
    void RunThread();
    void JoinThread(const char* reason);
    bool CheckQuit();
    void LogQuitReasons(bool timeout) const;

    std::thread mDecoderThread;
    uint32_t mIdlePolls = 0;

    std::string mReportInfo;  // The result that is held, if any.
    int mReportCounter = 0;   // The chunks since.
};

}  // namespace DodazOreduz::Speech::Asr
