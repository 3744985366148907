/*
 * Turns audio into three scaled numbers per frame: a warped correlation, log pitch less a weighted
 * local mean, and a slope with noise. Both input calls feed the tracker, then copy the frames it
 * changed into mFrames, which uses the same frame numbers. GetFrame works out mean and slope from
 * there on request, so a frame's values can shift as its neighbours do.
 */
#include "toolkit/feat/online_pitch_feature.h"

#include <algorithm>
#include <cmath>

#include "toolkit/io/error.h"

namespace kaldi {
namespace {

constexpr float kVoicingScale = 2;
constexpr float kPitchScale = 2;
constexpr float kSlopeScale = 10;
constexpr int32_t kSlopeContext = 2;

// Warps the NCCF so that it is distributed more like a Gaussian.
float Voicing(float nccf) {
    // Falls as the correlation rises: 0 gives about 0, and 1 gives about -0.75. The 1.0001 keeps
    // the base of the power above 0.
    return std::pow(static_cast<float>(1.0001 - std::clamp(nccf, -1.0f, 1.0f)), 0.15f) - 1;
}

// An empirical fit.
float VoicedProbability(float nccf) {
    const float a = std::min(std::abs(nccf), 1.0f);
    const float logOdds =
        -5.2f + 5.4f * std::exp(7.5f * (a - 1)) + 4.8f * a - 2 * std::exp(-10 * a) + 4.2f * std::exp(20 * (a - 1));
    return 1 / (1 + std::exp(-logOdds));
}

}  // namespace

OnlinePitchFeature::OnlinePitchFeature(const ProcessPitchOptions& options)
    : mOptions(options), mNoise(options.delta_pitch_noise_stddev) {
    if (options.normalization_left_context < 0 || options.normalization_right_context < 0) {
        KALDI_ERROR("Bad pitch normalization context: ", options.normalization_left_context, " left, ",
                    options.normalization_right_context, " right");
    }
}

void OnlinePitchFeature::AcceptWaveform(const float* samples, size_t count) {
    mTracker.AcceptWaveform(samples, count);
    FollowTracker();
}

void OnlinePitchFeature::InputFinished() {
    mTracker.InputFinished();
    FollowTracker();
    mFinished = true;
}

void OnlinePitchFeature::FollowTracker() {
    for (int32_t t = mTracker.FirstChangedFrame(); t < mTracker.NumFramesReady(); ++t) {
        // Noise is drawn once, when a frame first appears, so a later revision of its pitch leaves
        // it alone.
        if (t == mFrames.End()) {
            mFrames.Append()->slopeNoise = mNoise.Next();
        }
        const RawPitch raw = mTracker.GetFrame(t);
        Frame& frame = mFrames[t];
        frame.voicing = Voicing(raw.nccf);
        frame.voicedProbability = VoicedProbability(raw.nccf);
        frame.logPitch = std::log(raw.hz);
    }
}

int32_t OnlinePitchFeature::NumFramesReady() const {
    // Until the input ends, frames wait for their right context: with 100 tracked and a context of
    // 10, 90 are ready.
    return std::max(0, mTracker.NumFramesReady() - (mFinished ? 0 : mOptions.normalization_right_context));
}

void OnlinePitchFeature::GetFrame(int32_t frame, float* features) const {
    features[0] = kVoicingScale * mFrames[frame].voicing;
    features[1] = kPitchScale * (mFrames[frame].logPitch - MeanLogPitch(frame));
    features[2] = kSlopeScale * (Slope(frame) + mFrames[frame].slopeNoise);
}

float OnlinePitchFeature::MeanLogPitch(int32_t frame) const {
    const int64_t end = std::min(int64_t{frame} + mOptions.normalization_right_context + 1, mFrames.End());
    double sum = 0;
    double weight = 0;
    for (int64_t t = std::max(frame - mOptions.normalization_left_context, 0); t < end; ++t) {
        sum += mFrames[t].voicedProbability * mFrames[t].logPitch;
        weight += mFrames[t].voicedProbability;
    }
    // The weight can't be 0, since even a correlation of 0 has a voiced probability of about
    // 0.00075.
    return static_cast<float>(sum / weight);
}

// Of the line that fits the neighbouring frames best.
float OnlinePitchFeature::Slope(int32_t frame) const {
    float sum = 0;
    float sumOfSquares = 0;
    for (int32_t k = -kSlopeContext; k <= kSlopeContext; ++k) {
        // Past either end of the track the outermost frame is repeated. If log pitch rises by 0.01
        // a frame, the sum is 0.1 and the squares add up to 10, which gives 0.01.
        sum += static_cast<float>(k) * mFrames[std::clamp<int64_t>(frame + k, 0, mFrames.End() - 1)].logPitch;
        sumOfSquares += static_cast<float>(k * k);
    }
    return sum / sumOfSquares;
}

void OnlinePitchFeature::DiscardFramesBefore(int32_t frame) {
    // With a left context of 75, frame 100 still reads from frame 25 on; with a context of 0 its
    // slope still needs frame 98.
    const int32_t firstNeeded = frame - std::max(mOptions.normalization_left_context, kSlopeContext);
    mTracker.DiscardFramesBefore(firstNeeded);
    mFrames.DiscardBefore(firstNeeded);
}

}  // namespace kaldi
