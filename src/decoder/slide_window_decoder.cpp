/*
 * Cuts incoming 16-bit audio into units of kUnitSamples, turns the units into feature frames, and
 * runs the network over the latest frames when the run ends. Decode checks its input and hands it
 * to MfccCompute, which fills mShiftMem and calls MfccRun at each full unit. MfccRun slides the
 * unit into the sample window and the resulting frame into mMfccBuf. FinalDecodeProcess gives that
 * buffer to the network, so everything before it is only preparation.
 */
#include "decoder/slide_window_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoder/e2e_decoder.h"
#include "decoder/e2e_framing.h"
#include "frontend/feature_extraction.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace E2EFraming;

constexpr char kLogTag[] = "E2EDecoder";

// Drops as many values from the front as are appended.
template <typename T>
void SlideWindow(const std::vector<T>& newest, std::vector<T>& values) {
    // `newest` must not be longer than `values`. The ranges overlap, which std::copy allows
    // because it writes in front of where it reads. With 4 values and 2 new ones, the last 2 move
    // to the front and `kept` points at index 2, where the new ones go.
    const auto kept = std::copy(values.begin() + newest.size(), values.end(), values.begin());
    std::copy(newest.begin(), newest.end(), kept);
}

}  // namespace

SlideWindowDecoder::SlideWindowDecoder(E2EDecoder& owner)
    : Decoder(owner), mWindowBuf(kWindowSamples), mMfccBuf(size_t{kHistoryFrames} * owner.mDimension) {
    mShiftMem.reserve(kUnitSamples);
}

void SlideWindowDecoder::Decode(const unsigned char* bytes, unsigned size) {
    if (!mOwner.mNnetComputer) {
        ASR_LOGW("nn computer is null");
    } else if (bytes == nullptr || size == 0) {
        ASR_LOGW("invalid params, bufLen:%{public}u", size);
    } else {
        MfccCompute(bytes, size);
    }
}

void SlideWindowDecoder::MfccCompute(const unsigned char* bytes, unsigned size) {
    // The division drops an odd last byte: 5 bytes hold 2 samples. A unit may be filled over
    // several calls, as mShiftMem keeps the unfinished part.
    for (size_t remaining = size / sizeof(int16_t); remaining > 0;) {
        const size_t count = std::min(remaining, kUnitSamples - mShiftMem.size());
        WriteSampleBuf2ShiftMem(bytes, count);
        bytes += count * sizeof(int16_t);
        remaining -= count;
        if (mShiftMem.size() == kUnitSamples) {
            MfccRun();
            mShiftMem.clear();
        }
    }
}

void SlideWindowDecoder::WriteSampleBuf2ShiftMem(const unsigned char* bytes, size_t sampleCount) {
    for (size_t i = 0; i < sampleCount; ++i) {
        int16_t sample;
        // The bytes need not be aligned for int16_t, so they are copied rather than read through a
        // cast pointer.
        std::memcpy(&sample, bytes + i * sizeof sample, sizeof sample);
        // Widening first keeps the product from overflowing before the clamp: 20000 with a gain of
        // 2 makes 40000, stored as 32767.
        mShiftMem.push_back(
            static_cast<int16_t>(std::clamp<int64_t>(int64_t{sample} * mOwner.mGain, INT16_MIN, INT16_MAX)));
    }
}

void SlideWindowDecoder::MfccRun() {
    // A run's first unit is not used, not even as the first half of a window.
    if (mMfccCnt == 0) {
        mMfccCnt = 1;
        return;
    }
    // At the first call that gets here the window's older half is still zeros, as the first unit
    // was never put in.
    SlideWindow(mShiftMem, mWindowBuf);
    const bool computed = mOwner.mMfccProcessor->Compute(mWindowBuf, kWindowSamples, mFrame);
    // A failed frame leaves the features and the count as they were. The window has already moved
    // on, so the next frame still covers adjoining units.
    if (!computed || mFrame.size() != mOwner.mDimension) {
        ASR_LOGE("mfcc calc failed:ret(%{public}u), size(%{public}u)", unsigned{computed},
                 static_cast<unsigned>(mFrame.size()));
        return;
    }
    // Before this frame goes in, the count is one more than the frames stored, so it passes
    // kHistoryFrames once the buffer is full and the oldest frame is about to go.
    if (mMfccCnt > kHistoryFrames) {
        ASR_LOGI("mfcc calc cnt(%{public}u) exceed 99", mMfccCnt);
    }
    SlideWindow(mFrame, mMfccBuf);
    ++mMfccCnt;
}

void SlideWindowDecoder::FinalDecodeProcess() {
    if (WasInterrupted()) {
        return;
    }
    std::string result;
    if (Utils::NnetTensors outputs; mOwner.mNnetComputer && NnetCompute(outputs)) {
        mOwner.GetPostProcessResult(outputs[0], result);
    }
    // Reached without a network or after a failed computation too, then with an empty text.
    HandleResult(result);
}

bool SlideWindowDecoder::NnetCompute(Utils::NnetTensors& outputs) {
    const int ret = mOwner.mNnetComputer->Compute({Utils::BorrowTensor(mMfccBuf.data(), mMfccBuf.size())}, outputs,
                                                  Utils::kNnetRunTimeoutMs, Utils::kNnetLoadTimeoutMs);
    // The caller reads outputs[0] without a further check, so it has to exist and hold something.
    if (ret != Utils::kNnetSuccess || outputs.empty() || outputs[0].second == 0) {
        ASR_LOGE("NpuCompute nnetVector null pointer");
        return false;
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
