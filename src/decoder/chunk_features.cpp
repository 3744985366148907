#include "decoder/chunk_features.h"

#include <algorithm>

#include "decoder/e2e_framing.h"

namespace DodazOreduz::Speech::Asr {

using namespace E2EFraming;

ChunkFeatures::ChunkFeatures(FeatureExtraction& mfcc, uint32_t channelNum, uint32_t chunkBytes)
    : mMfcc(mfcc),
      mChannelNum(channelNum),
      mUnitSamples(mChannelNum * kUnitSamples),
      mAudio(mUnitSamples + chunkBytes / sizeof(int16_t)),
      mFeatures(size_t{chunkBytes} / kUnitBytes * kStreamDimension),
      mWindow(kWindowSamples) {}

void ChunkFeatures::Load(const Utils::SilenceBuf& ring) {
    const size_t samples = mAudio.size() - mUnitSamples;
    const auto bytes = static_cast<uint32_t>(samples * sizeof(int16_t));
    const bool whole = ring.WriteSilenceBuf(reinterpret_cast<unsigned char*>(&mAudio[mUnitSamples]), bytes) == bytes;
    mStepCount = whole ? samples / (kStepUnits * mUnitSamples) : 0;
    mComputedUnits = 0;
}

float* ChunkFeatures::GetMfcc(size_t step, Unit& heard) {
    if (step == 0 && !std::equal(heard.begin(), heard.end(), mAudio.begin())) {
        std::copy(heard.begin(), heard.end(), mAudio.begin());
        if (mComputedUnits > 0 && !ComputeFrames(0)) {
            return nullptr;
        }
    }
    const size_t endUnit = (step + 1) * kStepUnits;
    for (; mComputedUnits < endUnit; ++mComputedUnits) {
        if (!ComputeFrames(mComputedUnits)) {
            return nullptr;
        }
    }
    std::copy_n(&mAudio[endUnit * mUnitSamples], mUnitSamples, heard.begin());
    return &mFeatures[step * mChannelNum * kStepFeatures];
}

bool ChunkFeatures::ComputeFrames(size_t unit) {
    const int16_t* before = &mAudio[unit * mUnitSamples];
    float* frame = &mFeatures[unit / kStepUnits * mChannelNum * kStepFeatures + unit % kStepUnits * kStreamDimension];
    for (size_t channel = 0; channel < mChannelNum; ++channel) {
        const int16_t* samples = before + channel * kUnitSamples;
        std::copy_n(samples, kUnitSamples, mWindow.begin());
        std::copy_n(samples + mUnitSamples, kUnitSamples, mWindow.begin() + kUnitSamples);
        if (!mMfcc.Compute(mWindow, kWindowSamples, mFrame) || mFrame.size() != kStreamDimension) {
            return false;
        }
        std::copy(mFrame.begin(), mFrame.end(), frame + channel * kStepFeatures);
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
