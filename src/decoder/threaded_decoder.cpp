#include "decoder/threaded_decoder.h"

#include <json/value.h>

#include <chrono>
#include <system_error>

#include "frontend/mxc_cloud_data_util.h"
#include "frontend/silence_buf.h"
#include "frontend/voice_detector.h"
#include "postprocess/post_processor.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "AsrDecoder";
constexpr std::chrono::milliseconds kPollInterval(5);
constexpr uint32_t kMaxIdlePolls = std::chrono::seconds(5) / kPollInterval;
constexpr int kReportHoldChunks = 2;

}  // namespace

ThreadedDecoder::ThreadedDecoder(unsigned decoderId, int channel, int channelNum, int sampleBufSize) {
    mDecoderId = decoderId;
    mChannel = channel;
    mChannelNum = channelNum;
    mBufferSize = sampleBufSize;
}

void ThreadedDecoder::SetDecExtFunction(DecExtFunction& ext) {
    mGain = ext.mGain;
    mMultiChannel = ext.mMultiChannel;
    mDecodeMode = ext.mDecodeMode;
}

void ThreadedDecoder::ResetRun() {
    EndRun();
    toStop = false;
    toCancel = false;
    endOfUtterance = false;
    earlyStop = false;
    mIdlePolls = 0;
    mReportInfo.clear();
}

bool ThreadedDecoder::StartThread() {
    if (mDecoderThread.joinable()) {
        ASR_LOGE("decoding has already started");
        return false;
    }
    try {
        mDecoderThread = std::thread(&ThreadedDecoder::RunThread, this);
        return true;
    } catch (const std::system_error& e) {
        ASR_LOGE("create decode thread failed, ret %{public}d", e.code().value());
        return false;
    }
}

void ThreadedDecoder::RunThread() {
    try {
        DecodeThreadMain();
    } catch (const std::length_error&) {
        ASR_LOGE("decode length error");
    } catch (const Json::LogicError&) {
        ASR_LOGE("decode json logic error");
    } catch (const std::exception& e) {
        ASR_LOGE("decode error, e: %{public}s", e.what());
    }
}

void ThreadedDecoder::StopDecoding() {
    toStop = true;
    JoinThread("stop");
}

void ThreadedDecoder::CancelDecoding() {
    toCancel = true;
    JoinThread("cancel");
}

void ThreadedDecoder::JoinThread(const char* reason) {
    if (!mDecoderThread.joinable()) {
        ASR_LOGI("%{public}s mDecoderThread is 0", reason);
        return;
    }
    mDecoderThread.join();
    ASR_LOGI("%{public}s mDecoderThread join 0", reason);
}

void ThreadedDecoder::EndRun() {
    if (mDecoderThread.joinable()) {
        ThreadedDecoder::CancelDecoding();
    }
    mInited = false;
}

void ThreadedDecoder::ReleaseRun() {
    EndRun();
    ClearBufferQueue();
    ResetIntake();
    if (mVoiceDetector) {
        mVoiceDetector->Release();
    }
    if (mPostProcessor) {
        mPostProcessor->ReleaseProcessor();
        mPostProcessor.reset();
    }
    mReportSilenceBuf.reset();
}

ThreadedDecoder::HeldBuffer ThreadedDecoder::NextSampleBuffer() {
    Utils::SampleBuffer* buffer = nullptr;
    while (!CheckQuit()) {
        // Asked first: all that was written before the end mark is then in the queue.
        const bool ended = IsBufferEnd();
        if (ReadSampleBuffer(buffer)) {
            mIdlePolls = 0;
            WriteHookData(buffer);
            break;
        }
        if (ended) {
            ASR_LOGI("buffer end");
            endOfUtterance = true;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
        ++mIdlePolls;
    }
    return HeldBuffer(buffer, {this});
}

bool ThreadedDecoder::CheckQuit() {
    const bool interrupted = toCancel || toStop;
    if (!mAutoQuit || mMultiChannel) {
        if (interrupted && LogsEveryQuit()) {
            LogQuitReasons(/*timeout=*/false);
        }
        return interrupted;
    }

    earlyStop = mPostProcessor->CheckQuit();
    const bool timeout = mIdlePolls > kMaxIdlePolls;
    if (timeout) {
        ASR_LOGI("wait audio sample timeout");
    }
    const bool quit = endOfUtterance || interrupted || timeout || ExceedsMaxLen().value_or(false) || earlyStop;
    if (quit) {
        LogQuitReasons(timeout);
    }
    return quit;
}

void ThreadedDecoder::LogQuitReasons(bool timeout) const {
    ASR_LOGI("endOfUtterance is %{public}d", endOfUtterance);
    ASR_LOGI("toCancel is %{public}d", toCancel.load());
    ASR_LOGI("toStop is %{public}d", toStop.load());
    ASR_LOGI("timeout is %{public}d", timeout);
    if (const std::optional<bool> exceedMaxLen = ExceedsMaxLen()) {
        ASR_LOGI("exceedMaxLen is %{public}d", *exceedMaxLen);
    }
    ASR_LOGI("earlyStop is %{public}d", earlyStop);
}

void ThreadedDecoder::Notify(AsrEventType event, const std::string& text, int param1) const {
    mListener->Notify(event, param1, 0, text);
}

bool ThreadedDecoder::AnswerSyncRequest(uint32_t chunksDone, const std::string& latestResult) {
    if (!TakeSyncRequest(chunksDone)) {
        return false;
    }
    Notify(kAsrEventResult, latestResult);
    Notify(kAsrEventSyncReached);
    return true;
}

void ThreadedDecoder::HoldReport(const std::string& reportJson, void (*markAsReport)(Json::Value& result)) {
    if (mReportInfo.empty()) {
        mReportInfo = reportJson;
        mReportCounter = 0;
        return;
    }
    if (mReportCounter == kReportHoldChunks || ++mReportCounter < kReportHoldChunks) {
        return;
    }

    ReportAudio audio{nullptr, mBufferSize * mReportBufferNum, mDataChannelNum};
    Utils::MxcCloudDataUtil::SaveReportPcm(mReportSilenceBuf, audio.data, static_cast<int>(audio.bytes));
    SetReportData(std::move(audio));

    Json::Value report;
    if (!Utils::StringUtil::ParseJsonStr(mReportInfo, report)) {
        ASR_LOGW("fail to parse report info");
        return;
    }
    markAsReport(report);
    Notify(kAsrEventResult, report.toStyledString());
    mReportSilenceBuf->Clear();
    mReportInfo.clear();
}

}  // namespace DodazOreduz::Speech::Asr
