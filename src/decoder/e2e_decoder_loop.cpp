// The decoding thread's side: the loop and the results.

#include <json/value.h>

#include <algorithm>
#include <utility>

#include "config/local_asr_engine_params.h"
#include "decoder/double_stream_decoder.h"
#include "decoder/e2e_decoder.h"
#include "decoder/e2e_framing.h"
#include "decoder/slide_window_decoder.h"
#include "decoder/stream_result.h"
#include "frontend/silence_buf.h"
#include "postprocess/post_processor.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EDecoder";

}  // namespace

void E2EDecoder::DecodeThreadMain() {
    ASR_LOGI("start E2E decode thread");
    mListener->SetAcceleration(true);
    // Each run makes its own decoder, so no stream state or history carries over from the run
    // before.
    CreateNNDecoder();
    DecodeLoop();
    mListener->SetAcceleration(false);
    ASR_LOGI("exit E2E decode thread");
}

void E2EDecoder::CreateNNDecoder() {
    if (IsStreaming()) {
        mNNDecoder = MakeSharedNoThrow<DoubleStreamDecoder>(*this);
    } else {
        mNNDecoder = MakeSharedNoThrow<SlideWindowDecoder>(*this);
    }
}

void E2EDecoder::DecodeLoop() {
    if (!mNNDecoder) {
        ASR_LOGW("mNNDecoder is null");
        // The decoder could not be allocated. A single-channel run still answers, with
        // "no_speech"; a member of the composite sends nothing.
        if (!mMultiChannel) {
            CallbackResult({});
        }
        return;
    }
    bool silenceFirstUnit = mComputeType == NnetComputeType::kGruCpu;
    while (HeldBuffer buffer = NextSampleBuffer()) {
        // The exchange makes this happen for the first buffer of a run only. It blanks at most 640
        // bytes, before the buffer is copied anywhere, so the report and chunk buffers hold the
        // same silence that the network hears.
        if (std::exchange(silenceFirstUnit, false)) {
            std::fill_n(buffer->data.get(), std::min(E2EFraming::kUnitBytes, buffer->usedSize), 0);
        }
        mReportSilenceBuf->PushBuf(buffer.get());
        mChunkBuf->PushBuf(buffer.get());
        mDecodedBytes += buffer->usedSize;
        mNNDecoder->Decode(buffer->data.get(), buffer->usedSize);
        // The sample buffer is let go before PostDecode, which may drop more of them from the
        // queue.
        buffer.reset();
        PostDecode();
    }
    mNNDecoder->FinalDecodeProcess();
}

void E2EDecoder::PostDecode() {
    ResetSyncChunk();

    // The lag counts from the audio taken, not from mDecodedChunks: a single stream keeps up without decoding chunks.
    const uint32_t taken = ReceivedChunks();
    if (IsDecodingDelayed(taken)) {
        // DropDataAndChaseUp moves `reached` forward and returns the bytes it dropped. If 10
        // chunks were taken and it gets to 13, mDecodedChunks grows by 3, and mDecodedBytes by the
        // dropped bytes, so that ReceivedChunks counts them too.
        uint32_t reached = taken;
        mDecodedBytes += DropDataAndChaseUp(reached, 0);
        mDecodedChunks += reached - taken;
        // The audio now has a gap, and history from before it must not be joined to what follows.
        mNNDecoder->Reset();
    }
}

void E2EDecoder::ResetSyncChunk() {
    if (AnswerSyncRequest(mDecodedChunks, mLastResult)) {
        mNNDecoder->Reset();
    }
}

void E2EDecoder::GetPostProcessResult(const Utils::NnetTensor& scores, std::string& result) {
    const auto* values = static_cast<const float*>(scores.first.get());
    PostProcessInfo info;
    info.channel = mChannel;
    info.chunkCount = static_cast<int32_t>(mDecodedChunks);
    info.decoderId = GetDecoderId();
    // The size of a tensor is in bytes: 8 bytes make two scores.
    info.nnetOutputs.assign(values, values + scores.second / sizeof(float));

    mParams->Refresh();
    mPostProcessor->PostProcess(info, result);
    // Kept for ResetSyncChunk, which answers a sync request with the latest result.
    mLastResult = result;
}

void E2EDecoder::CallbackResult(const std::string& result) {
    if (!result.empty()) {
        Notify(kAsrEventResult, result);
        return;
    }
    ASR_LOGI("result is null");
    Json::Value noSpeech;
    noSpeech[ResultKey::kResultType] = ResultType::kNoSpeech;
    noSpeech[ResultKey::kChannel] = mChannel;
    // The score is the post-processor's own, since there is no result text to take it from.
    noSpeech[ResultKey::kE2EScore] = mPostProcessor->GetScore();
    Notify(kAsrEventResult, noSpeech.toStyledString());
}

void E2EDecoder::HandleReportPcm(const std::string& reportJson) {
    HoldReport(reportJson, MarkBestChannelsAsReport);
}

}  // namespace DodazOreduz::Speech::Asr
