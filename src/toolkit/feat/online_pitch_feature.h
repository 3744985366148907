#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/feat/feature_options.h"
#include "toolkit/feat/gaussian_noise.h"
#include "toolkit/feat/pitch_tracker.h"
#include "toolkit/feat/sliding_buffer.h"

namespace kaldi {

// The pitch of a stream as a network takes it: voicing, log pitch less its local mean, and the slope of log pitch.
// A frame that is ready may still change with later audio.
class OnlinePitchFeature {
public:
    static constexpr int32_t kDim = 3;

    // Throws a toolkit error if a context is negative.
    explicit OnlinePitchFeature(const ProcessPitchOptions& options);

    void AcceptWaveform(const float* samples, size_t count);
    void InputFinished();

    int32_t NumFramesReady() const;

    // The frame must be ready and not discarded.
    void GetFrame(int32_t frame, float* features) const;

    void DiscardFramesBefore(int32_t frame);

private:
    // What the features need of one frame of the track.
    struct Frame {
        float voicing;
        float voicedProbability;
        float logPitch;
        float slopeNoise;
    };

    void FollowTracker();
    float MeanLogPitch(int32_t frame) const;
    float Slope(int32_t frame) const;

    ProcessPitchOptions mOptions;
    PitchTracker mTracker;
    GaussianNoise mNoise;
    SlidingBuffer<Frame> mFrames;
    bool mFinished = false;
};

}  // namespace kaldi
