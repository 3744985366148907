#pragma once

#include <cstdint>
#include <vector>

#include "frontend/feature_extraction.h"
#include "frontend/silence_buf.h"

namespace DodazOreduz::Speech::Asr {

// The features of one chunk, computed once for both network streams. Only a chunk's first frame can differ between
// them, as it also depends on the audio that a stream heard last.
class ChunkFeatures {
public:
    // The samples of one 20 ms unit, channel after channel.
    using Unit = std::vector<int16_t>;

    // `chunkBytes` is a whole number of steps of all channels, and `mfcc` gives the streaming dimension.
    ChunkFeatures(FeatureExtraction& mfcc, uint32_t channelNum, uint32_t chunkBytes);

    // Begins a new chunk. It has no steps if the ring holds less than a whole one.
    void Load(const Utils::SilenceBuf& ring);
    size_t StepCount() const { return mStepCount; }

    // The frames of a step, channel after channel, valid until the next call; null on failure.
    // A stream takes the steps in order. `heard` is the last unit that it took, and is brought up to date.
    float* GetMfcc(size_t step, Unit& heard);

private:
    bool ComputeFrames(size_t unit);

    FeatureExtraction& mMfcc;
    const size_t mChannelNum;
    const size_t mUnitSamples;  // Of all channels.

    std::vector<int16_t> mAudio;  // The unit heard before the chunk, then the chunk.
    std::vector<float> mFeatures;
    size_t mStepCount = 0;
    size_t mComputedUnits = 0;

    std::vector<int16_t> mWindow;
    std::vector<float> mFrame;
};

}  // namespace DodazOreduz::Speech::Asr
