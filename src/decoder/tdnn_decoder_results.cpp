// The TDNN decoder's thread: from best paths to events.

#include <json/value.h>

#include "config/local_asr_engine_params.h"
#include "decoder/tdnn_decoder.h"
#include "dodaz_asr/error_code.h"
#include "postprocess/post_processor.h"
#include "resource/kaldi_decoder_resource.h"
#include "toolkit/feat/feature_options.h"
#include "toolkit/search/single_utterance_decoder.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnDecoder";
constexpr int kSamplesPerFrame = kaldi::kSampleRate * kaldi::kFrameShiftMs / 1000;

std::string NoSpeechResult(int channel) {
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kNoSpeech;
    result[ResultKey::kChannel] = channel;
    return result.toStyledString();
}

}  // namespace

bool TdnnDecoder::GetFramesDecoded() const {
    int32_t first = 0;
    int32_t second = 0;
    mKaldiDecoder->NumFramesDecoded(first, second);
    if (first < 1 && second < 1) {
        ASR_LOGW("decode frames is less than or equal to 0");
        return false;
    }
    return true;
}

bool TdnnDecoder::GetBestResult(bool isFinal, std::string& text) {
    if (!GetFramesDecoded()) {
        return false;
    }
    mKaldiDecoder->GetBestPath(isFinal, &mLattice, &mSecondLattice);
    if (mLattice.NumStates() == 0 && mSecondLattice.NumStates() == 0) {
        ASR_LOGW("Empty mLattice");
        return false;
    }
    GetPostProcessResult(isFinal, /*isResult=*/false, text);
    mResult = text;
    return !text.empty();
}

void TdnnDecoder::GetPostProcessResult(bool isFinal, bool isResult, std::string& text) {
    PostProcessInfo info;
    info.bestPath = &mLattice;
    info.secondBestPath = &mSecondLattice;
    info.reportAudio = mReportSilenceBuf.get();
    info.isFinal = isFinal;
    info.isResult = isResult;
    info.lowThresReport = mLowThresReport;
    mKaldiDecoder->GetBaseFrame(info.baseFrame);
    info.fedFrames = static_cast<int32_t>(mFedSamples / kSamplesPerFrame);
    info.channel = mChannel;
    info.chunkCount = static_cast<int32_t>(mChunkCount);
    info.decoderId = GetDecoderId();
    mPostProcessor->PostProcess(info, text);
}

void TdnnDecoder::ParseMiddleResult(const std::string& text) {
    mConfUpdateIndex = mBufIndex;
    Notify(kAsrEventPartialResult, text);
}

void TdnnDecoder::NofifyPartialRestult(const std::string& text) {
    if (!text.empty()) {
        Notify(kAsrEventPartialResult, text);
    }
}

void TdnnDecoder::NofifyRmsChange(float level) {
    if (mResource->mScene != kSceneEnrollment) {
        Notify(kAsrEventLevel, {}, static_cast<int>(level));
    }
}

void TdnnDecoder::FinalDecodeProcess() {
    if (toCancel) {
        ASR_LOGI("decoder cancelled");
        return;
    }
    mParams->Refresh();
    if (!earlyStop) {
        DecodeRemainder();
    }
    if (toCancel) {
        ASR_LOGI("decoder cancel bef resc");
        return;
    }
    std::string result;
    GetPostProcessResult(/*isFinal=*/true, /*isResult=*/true, result);
    CallbackResult(std::move(result));
}

void TdnnDecoder::DecodeRemainder() {
    std::string text;
    if (mChunkFill > 0) {
        ASR_LOGI("decode remain chunk");
        DecodeOneChunk(/*inputFinished=*/true);
        GetBestResult(/*isFinal=*/false, text);
        ++mChunkCount;
    }
    earlyStop = mPostProcessor->CheckQuit();
    if (earlyStop) {
        return;
    }

    ASR_LOGI("decode final chunk");
    if (GetFramesDecoded()) {
        mKaldiDecoder->FinalizeDecoding();
    }
    if (GetBestResult(/*isFinal=*/true, text)) {
        Notify(kAsrEventPartialResult, text);
    }
}

void TdnnDecoder::CallbackResult(std::string result) {
    if (result.empty()) {
        result = NoSpeechResult(mChannel);
    }
    if (mChunkCount > 0) {
        Notify(kAsrEventResultFollows);
    }
    NofifyPartialRestult(ParseFinalResult(result));
    Notify(kAsrEventResult, result);
    if (!toStop) {
        Notify(kAsrEventEnded);
    }
    // The time-out only tells that the run was long; it is not what ended it.
    if (int64_t{mChunkCount} * mParams->chunk_length_ms_ > mParams->timeout_thres_ms_) {
        ASR_LOGI("recongnize timeOut");
        Notify(kAsrEventError, {}, kErrorTimeout);
    }
}

std::optional<std::string> TdnnDecoder::ParseResultType(const std::string& text, Json::Value& result) {
    if (!Utils::StringUtil::ParseJsonStr(text, result)) {
        ASR_LOGW("Parse json failed");
        return std::nullopt;
    }
    if (!result.isObject() || !result.isMember(ResultKey::kResultType)) {
        ASR_LOGW("json result no type");
        return std::nullopt;
    }
    return result[ResultKey::kResultType].asString();
}

// The words of a "raw" result, joined.
std::string TdnnDecoder::ParseFinalResult(const std::string& text) {
    Json::Value result;
    std::string words;
    if (ParseResultType(text, result) == ResultType::kRaw) {
        for (const Json::Value& entry : result[ResultKey::kResult]) {
            words += entry[ResultKey::kWord].asString();
        }
    }
    return words;
}

}  // namespace DodazOreduz::Speech::Asr
