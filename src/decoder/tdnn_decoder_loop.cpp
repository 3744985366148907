// The TDNN decoder's thread: from sample buffers to decoded chunks.

#include <algorithm>

#include "config/local_asr_engine_params.h"
#include "decoder/tdnn_decoder.h"
#include "frontend/silence_buf.h"
#include "frontend/voice_detector.h"
#include "postprocess/post_processor.h"
#include "resource/kaldi_decoder_resource.h"
#include "toolkit/feat/online_nnet2_feature_pipeline.h"
#include "toolkit/search/single_utterance_decoder.h"
#include "utils/log.h"
#include "utils/sched_utils.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::SampleBuffer;

constexpr char kLogTag[] = "TdnnDecoder";
constexpr int64_t kBytesPerCharacter = 3;  // Chinese, in UTF-8.

// What bounds the state of a long run.
constexpr uint32_t kChunksPerRebuild = 1500;
constexpr int kFramesKeptAtReset = 200;
// A reset follows a word or a pause, so little before it can belong to a phrase still to come: the search may have
// begun on one a little before its path shows it. The end of a word that has been found is too short to be found again.
constexpr size_t kSamplesKeptAtReset = kaldi::kSampleRate / 2;

uint32_t SampleCount(const SampleBuffer& buffer) {
    return buffer.usedSize / sizeof(int16_t);
}

// Whether the interval has passed between two sample buffers. If so, the later one becomes the earlier.
bool IntervalPassed(uint32_t& since, uint32_t now, uint32_t intervalSeconds) {
    if (now <= since || uint64_t{now - since} * AsrDecoder::kSampleBufferMs < uint64_t{intervalSeconds} * 1000) {
        return false;
    }
    since = now;
    return true;
}

}  // namespace

void TdnnDecoder::DecodeThreadMain() {
    ASR_LOGI("start nnet2 decode thread");
    mListener->SetAcceleration(true);
    if (mNativeBind) {
        Utils::SchedUtils::BindFastCpus();
    }
    DecodeLoop();
    FinalDecodeProcess();
    ASR_LOGI("exit nnet2 decode thread");
}

std::optional<bool> TdnnDecoder::ExceedsMaxLen() const {
    return static_cast<int64_t>(mResult.size()) > kBytesPerCharacter * mParams->sentence_len_thres_;
}

void TdnnDecoder::DecodeLoop() {
    while (HeldBuffer buffer = NextSampleBuffer()) {
        mParams->Refresh();
        CheckAndReloadFstRes();
        mReportSilenceBuf->PushBuf(buffer.get());
        ++mBufIndex;
        RefreshThresholds();
        if (!ProcessDetectedPoint(*buffer)) {
            continue;
        }

        if (NothingDecoded() && !endOfUtterance) {
            WriteSilBuf2Chunk();
            Notify(kAsrEventSpeechStart);
        }
        // A full chunk waits for the next buffer, so that the last one can go with the end of the input.
        if (mChunkFill + SampleCount(*buffer) > mChunkSamples) {
            Decode();
        }
        WriteSampleBuf2Chunk(*buffer);
        buffer.reset();
        PostDecode();
    }
}

void TdnnDecoder::CheckAndReloadFstRes() {
    if (!mReloadFst.exchange(false)) {
        return;
    }
    mResource->ReloadFstResource();
    if (!CreateDecoder()) {
        ASR_LOGE("create decoder fail");
    }
}

void TdnnDecoder::RefreshThresholds() {
    if (IntervalPassed(mConfUpdateIndex, mBufIndex, mConfUpdateInterval)) {
        mPostProcessor->UpdateConfThres();
    }
    if (IntervalPassed(mMultimodalUpdateIndex, mBufIndex, mMultimodalUpdateInterval)) {
        mPostProcessor->UpdateMultimodalConfThres();
    }
}

// By the voice detector alone.
TdnnDecoder::Point TdnnDecoder::DetectPoint(const SampleBuffer& buffer) {
    float level = 0.0f;
    const bool voice = mVoiceDetector->Detect(&buffer, level);
    NofifyRmsChange(level);
    mSilenceCount = voice ? 0 : mSilenceCount + 1;
    if (voice && mBufIndex <= skipNoiseBufNum) {
        return Point::kLeadingSilence;
    }
    mSpeechStarted = mSpeechStarted || voice;
    if (mSpeechStarted) {
        ++mSpeechBufCount;
    }

    if (voice) {
        return Point::kSpeech;
    }
    if (NothingDecoded()) {
        return mSilenceCount >= frontPointBufNum ? Point::kEnd : Point::kLeadingSilence;
    }
    if (mSilenceCount < endPointBufNum) {
        return Point::kSpeech;
    }
    if (mSpeechBufCount > endPointBufNum + shortVoiceBufNum) {
        return Point::kEnd;
    }
    // That was too short to be an utterance.
    mSpeechStarted = false;
    mSpeechBufCount = 0;
    return Point::kSpeech;
}

// Also by whether the speech has held any words.
TdnnDecoder::Point TdnnDecoder::EnhenceDetectPoint(const SampleBuffer& buffer) {
    const Point point = DetectPoint(buffer);
    const bool wordsDetected = mPostProcessor->IsWordsDetected();
    mNoWordCount = wordsDetected ? 0 : mNoWordCount + 1;
    if (mNoWordCount >= frontPointBufNum) {
        ASR_LOGI("stop by long silence before speech %{public}d", mNoWordCount);
        return Point::kEnd;
    }
    if (point != Point::kEnd) {
        return point;
    }
    if (wordsDetected) {
        ASR_LOGI("stop by long silence after speech");
        return Point::kEnd;
    }
    if (NothingDecoded()) {
        ASR_LOGI("stop by long silence before speech");
        return Point::kEnd;
    }
    return Point::kSpeech;
}

// Whether the buffer is to be decoded. The one that ends the utterance still is.
bool TdnnDecoder::ProcessDetectedPoint(const SampleBuffer& buffer) {
    const Point point = EnhenceDetectPoint(buffer);
    if (point == Point::kLeadingSilence && mBufIndex > skipNoiseBufNum) {
        mPreRollBuf->PushBuf(&buffer);
    }
    if (point == Point::kEnd) {
        endOfUtterance = true;
    }
    return point != Point::kLeadingSilence;
}

// The pre-roll gets no gain.
void TdnnDecoder::WriteSilBuf2Chunk() {
    mChunkFill += mPreRollBuf->WriteChunkBuf(mChunkBuffer.get(), mChunkSamples);
    mPreRollBuf->Clear();
}

void TdnnDecoder::WriteSampleBuf2Chunk(const SampleBuffer& buffer) {
    const uint32_t count = SampleCount(buffer);
    if (count == 0) {
        ASR_LOGW("%{public}s", "copy to chunk fail");
        return;
    }
    const auto* samples = reinterpret_cast<const int16_t*>(buffer.data.get());
    std::transform(samples, samples + count, mChunkBuffer.get() + mChunkFill, [gain = mGain](int sample) {
        return static_cast<float>(std::clamp(sample * gain, INT16_MIN, INT16_MAX));
    });
    mChunkFill += count;
}

void TdnnDecoder::Decode() {
    BindCore(true);
    DecodeOneChunk(/*inputFinished=*/false);
    std::string text;
    if (GetBestResult(/*isFinal=*/false, text)) {
        ParseMiddleResult(text);
    }
    ParseReportInfo(text);
    if (mPostProcessor->CheckReset()) {
        ResetDecoder();
    }

    // The highest count would read as "no sync request".
    mChunkCount = mChunkCount + 1 == UINT32_MAX ? 0 : mChunkCount + 1;
    if (mChunkCount % kChunksPerRebuild == 0) {
        RebuildDecoder();
    }
    BindCore(false);
}

void TdnnDecoder::DecodeOneChunk(bool inputFinished) {
    kaldi::OnlineNnet2FeaturePipeline& pipeline = *mComponents.featurePipeline;
    pipeline.AcceptWaveform(kaldi::kSampleRate, mChunkBuffer.get(), mChunkFill);
    if (inputFinished) {
        pipeline.InputFinished();
    }
    mKaldiDecoder->AdvanceDecoding();
    mFedSamples += mChunkFill;

    mRecentSamples.Append(mChunkBuffer.get(), mChunkFill);
    mChunkFill = 0;
}

// A fresh decoder would miss the start of a phrase that the old one has begun on, so it hears the latest seconds again,
// but little from before the last reset: a word found there would be found twice. Its network scores them a chunk's
// frames at a time, so as to need no more memory than a chunk does.
void TdnnDecoder::RebuildDecoder() {
    if (!CreateDecoder() || mRecentSamples.Size() == 0) {
        return;
    }
    std::vector<float> heard(mRecentSamples.Size());
    mRecentSamples.CopyOut(0, heard.size(), heard.data());
    constexpr uint32_t kSamplesPerFrame = kaldi::kSampleRate / 1000 * kaldi::kFrameShiftMs;
    mKaldiDecoder->LimitNnetBatches(static_cast<int32_t>(std::max(mChunkSamples / kSamplesPerFrame, 1u)));
    mComponents.featurePipeline->AcceptWaveform(kaldi::kSampleRate, heard.data(), heard.size());
    mKaldiDecoder->AdvanceDecoding();
    mKaldiDecoder->LimitNnetBatches(0);
    mFedSamples += heard.size();
}

void TdnnDecoder::PostDecode() {
    if (AnswerSyncRequest(mChunkCount, mResult)) {
        ResetDecoder();
    }
    if (IsDecodingDelayed(mChunkCount)) {
        DropDataAndChaseUp(mChunkCount, mChunkFill * sizeof(int16_t));
        mChunkFill = 0;
        ResetDecoder();
    }
}

void TdnnDecoder::ResetDecoder() {
    if (mMultiChannel) {
        mKaldiDecoder->ResetDecoding();
    } else {
        mKaldiDecoder->ResetDecoding(kFramesKeptAtReset);
    }
    mLattice.DeleteStates();
    mSecondLattice.DeleteStates();
    mRecentSamples.KeepLatest(kSamplesKeptAtReset);
}

}  // namespace DodazOreduz::Speech::Asr
