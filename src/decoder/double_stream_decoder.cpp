#include "decoder/double_stream_decoder.h"

#include "decoder/e2e_decoder.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EDecoder";

constexpr ResultMark kReportMark{ResultKey::kReportResult, "true"};

}  // namespace

DoubleStreamDecoder::DoubleStreamDecoder(E2EDecoder& owner)
    : Decoder(owner),
      mChunk(*owner.mMfccProcessor, owner.mDataChannelNum, owner.mChunkBytes),
      mStreams{NnetStream(owner, 0), NnetStream(owner, NnetStream::kPeriodUnits / 2)} {}

bool DoubleStreamDecoder::CheckNeedToDecode() const {
    return mOwner.ReceivedChunks() > mOwner.mDecodedChunks && (mOwner.mMultiChannel || !mDetected);
}

void DoubleStreamDecoder::Decode(const unsigned char* /*bytes*/, unsigned /*size*/) {
    if (!CheckNeedToDecode()) {
        return;
    }
    // Counted even if nothing runs, so that the composite's sync requests are still answered.
    ++mOwner.mDecodedChunks;
    if (mOwner.mMultiChannel && mOwner.mSelfDefWakeup) {
        return;
    }
    if (!mOwner.CreateNNComputer()) {
        ASR_LOGE("recreate nnet computer fail");
        return;
    }
    DecodeChunk();
}

void DoubleStreamDecoder::DecodeChunk() {
    mChunk.Load(*mOwner.mChunkBuf);
    Results results;
    const bool firstWoke = mStreams[0].Decode(mChunk, results[0]);
    const bool secondWoke = mStreams[1].Decode(mChunk, results[1]);
    if (firstWoke || secondWoke) {
        mDetected = true;
        HandleResult(PickResult(results, kWakeupMark));
        Reset();
        ASR_LOGI("e2e recognize success");
    }
    mOwner.HandleReportPcm(PickResult(results, kReportMark));
}

std::string DoubleStreamDecoder::PickResult(const Results& results, ResultMark mark) const {
    return mOwner.mMultiChannel ? GetMxcResultString(results[0], results[1], mark, mOwner.mDataChannelNum)
                                : GetPhoneResultString(results[0], results[1], mark);
}

void DoubleStreamDecoder::FinalDecodeProcess() {
    if (!mOwner.mMultiChannel && !WasInterrupted() && !mDetected) {
        HandleResult({});
    }
}

void DoubleStreamDecoder::Reset() {
    mOwner.mChunkBuf->Clear();
    for (NnetStream& stream : mStreams) {
        stream.Reset();
    }
}

}  // namespace DodazOreduz::Speech::Asr
