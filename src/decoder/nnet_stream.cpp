/*
 * Passes a chunk's audio through a recurrent network, one step at a time. For each step, Decode
 * gets the features from ChunkFeatures, runs the owner's executor on them together with mState,
 * and lets the owner's post-processor turn the scores into JSON. The state that the network
 * returns replaces mState and goes into the next step, so steps must run in order.
 */
#include "decoder/nnet_stream.h"

#include <algorithm>

#include "decoder/e2e_decoder.h"
#include "decoder/e2e_framing.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace E2EFraming;

constexpr char kLogTag[] = "E2EDecoder";

constexpr int kMultiChannelLoadTimeoutMs = 2000;

// Lends the values out as `parts` tensors of equal size.
void AppendTensors(float* values, size_t count, size_t parts, Utils::NnetTensors& tensors) {
    // The callers pass a multiple of `parts`, so no value is left over: for two channels, 100
    // features make two tensors of 50.
    const size_t partSize = count / parts;
    for (size_t part = 0; part < parts; ++part) {
        tensors.push_back(Utils::BorrowTensor(values + part * partSize, partSize));
    }
}

}  // namespace

NnetStream::NnetStream(E2EDecoder& owner, uint32_t offset)
    : mOwner(owner),
      mOffset(offset),
      mState(size_t{owner.mLastStateSize} * owner.mDataChannelNum),
      mHeard(size_t{kUnitSamples} * owner.mDataChannelNum) {}

bool NnetStream::Decode(ChunkFeatures& chunk, StreamResult& result) {
    // Units count per channel, and also while the stream waits for its offset. A chunk of 6400
    // bytes is 10 units for one channel; with an offset of 100, the first ten chunks are skipped
    // and the eleventh is judged.
    mUnits += mOwner.mChunkBytes / (mOwner.mDataChannelNum * kUnitBytes);
    if (mUnits <= mOffset || chunk.StepCount() == 0) {
        return false;
    }
    bool wakeup = false;
    for (size_t step = 0; step < chunk.StepCount() && !wakeup; ++step) {
        if (!DecodeStep(chunk, step, result)) {
            return false;
        }
        wakeup = IsWakeup(result.json);
    }
    ResetPeriodicity();
    return wakeup;
}

bool NnetStream::DecodeStep(ChunkFeatures& chunk, size_t step, StreamResult& result) {
    // A frame also covers the unit before it, so the stream hands over its own mHeard, which has
    // room for one unit of each channel.
    float* features = chunk.GetMfcc(step, mHeard);
    Utils::NnetTensors outputs;
    if (features == nullptr || !GetNpuComputeResult(features, outputs)) {
        return false;
    }
    mOwner.GetPostProcessResult(outputs[0], result.text);
    if (!Utils::StringUtil::ParseJsonStr(result.text, result.json)) {
        ASR_LOGW("parse result failed");
        // Cleared so that the caller does not see the JSON of an earlier step.
        result.json = Json::Value();
        return false;
    }
    return true;
}

bool NnetStream::GetNpuComputeResult(float* features, Utils::NnetTensors& outputs) {
    // The tensors only borrow the features and the state, and the features can lie elsewhere at
    // each step, so the list is built anew.
    mInputs.clear();
    if (mOwner.mComputeType == NnetComputeType::kCpu) {
        CreateInputForCpu(features);
    } else {
        CreateInputForNpu(features);
    }
    const int loadTimeoutMs = mOwner.mMultiChannel ? kMultiChannelLoadTimeoutMs : Utils::kNnetLoadTimeoutMs;
    const int ret = mOwner.mNnetComputer->Compute(mInputs, outputs, Utils::kNnetRunTimeoutMs, loadTimeoutMs);
    // Both outputs are needed: the first holds the scores, the second the new state. On failure
    // mState stays as it was.
    if (ret != Utils::kNnetSuccess || outputs.size() < 2 || outputs[0].second == 0 || outputs[1].second == 0) {
        ASR_LOGE("invalid output");
        return false;
    }
    const auto& [state, stateBytes] = outputs[1];
    std::copy_n(static_cast<const float*>(state.get()), std::min(mState.size(), stateBytes / sizeof(float)),
                mState.begin());
    return true;
}

// One tensor for the features of all channels, and one for their state.
void NnetStream::CreateInputForNpu(float* features) {
    AppendTensors(features, size_t{kStepFeatures} * mOwner.mDataChannelNum, 1, mInputs);
    AppendTensors(mState.data(), mState.size(), 1, mInputs);
}

// The same values, in a tensor for each channel.
void NnetStream::CreateInputForCpu(float* features) {
    const size_t channelNum = mOwner.mDataChannelNum;
    AppendTensors(features, kStepFeatures * channelNum, channelNum, mInputs);
    AppendTensors(mState.data(), mState.size(), channelNum, mInputs);
}

bool NnetStream::IsWakeup(const Json::Value& result) const {
    // Only a single-channel owner accepts the mark at the top of the result; otherwise some
    // channel has to carry it. An index below the channel count means that one was found.
    return (!mOwner.mMultiChannel && kWakeupMark.IsIn(result)) ||
           kWakeupMark.FirstChannelIn(result, mOwner.mDataChannelNum) < mOwner.mDataChannelNum;
}

void NnetStream::ResetPeriodicity() {
    // With an offset of 100 and chunks of 10 units, the state is cleared at 300 units, after 20
    // judged chunks.
    if ((mUnits - mOffset) % kPeriodUnits == 0) {
        std::fill(mState.begin(), mState.end(), 0.0f);
    }
}

void NnetStream::Reset() {
    // The next frame then starts from silence instead of from audio before the reset.
    std::fill(mHeard.begin(), mHeard.end(), 0);
    std::fill(mState.begin(), mState.end(), 0.0f);
    mUnits = 0;
}

}  // namespace DodazOreduz::Speech::Asr
