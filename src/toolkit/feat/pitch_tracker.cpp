/*
 * Tracks pitch by interpolating each frame's correlations from lags to candidate periods, turning
 * them into costs and letting mViterbi find the cheapest path. Each input call searches the new
 * frames, then traces the path backwards and stores candidates until it meets the old track, so
 * mFirstChanged tells where the track differs. Frames keep their correlations because Revise may
 * repeat the whole search, at 500 frames or when the input ends sooner.
 */
#include "toolkit/feat/pitch_tracker.h"

#include <algorithm>
#include <cmath>

namespace kaldi {
namespace {

constexpr double kMaxPitchHz = 400;
constexpr float kSoftMinPitchHz = 10;  // the higher, the more short periods are preferred to their multiples
constexpr int kInterpolationZeros = 5;

// The first frames are searched before much is known of the signal's level, so the search is done again at this one.
constexpr int32_t kRevisionFrames = 500;
constexpr double kRevisionTolerance = 0.01;

CandidateVector CandidatePeriods() {
    CandidateVector periods;
    periods[0] = static_cast<float>(1 / kMaxPitchHz);
    for (int i = 1; i < kNumPitchCandidates; ++i) {
        periods[i] = static_cast<float>(periods[i - 1] * kPitchCandidateRatio);
    }
    return periods;
}

}  // namespace

// mPeriods has to be filled before mInterpolation, whose weights read it. A weight is 0 at 5 lags
// or more from the candidate's period, so each row is a narrow band.
PitchTracker::PitchTracker()
    : mPeriods(CandidatePeriods()),
      mInterpolation(kNumPitchCandidates, kNumLags,
                     [this](int candidate, int lag) {
                         const double seconds =
                             mPeriods[candidate] - static_cast<double>(kFirstLag + lag) / kPitchSampleRate;
                         return WindowedSinc(seconds, kPitchSampleRate / 2.0, kInterpolationZeros) / kPitchSampleRate;
                     }),
      mFrames(kRevisionFrames + kRevisionFrames / 10) {}

void PitchTracker::AcceptWaveform(const float* samples, size_t count) {
    mCorrelator.AcceptWaveform(samples, count);
    SearchNewFrames();
    TraceBack();
}

void PitchTracker::InputFinished() {
    mCorrelator.InputFinished();
    SearchNewFrames();
    if (NumFramesReady() > 0 && NumFramesReady() < kRevisionFrames) {
        Revise();
    }
    TraceBack();
}

void PitchTracker::SearchNewFrames() {
    while (mCorrelator.HasFrame()) {
        Frame& frame = *mFrames.Append();
        mCorrelator.TakeFrame(&frame.correlation);
        // Covers all audio received so far, even what lies beyond this frame, which is why the cut
        // into calls matters.
        frame.variance = mCorrelator.Variance();
        frame.candidate = kUntraced;
        Search(frame, 1);
        if (NumFramesReady() == kRevisionFrames) {
            Revise();
        }
    }
}

void PitchTracker::Search(const Frame& frame, float nccfScale) {
    CandidateVector costs;
    mInterpolation.Multiply(frame.correlation.Nccf(PitchCorrelator::Ballast(frame.variance)).data(), costs.data());
    for (int i = 0; i < kNumPitchCandidates; ++i) {
        // Unvoiced stretches are full of near-ties, so the models depend on this very grouping.
        const float nccf = costs[i] * nccfScale;
        // Equals 1 - nccf * (1 - 10 * period). With a correlation of 0.9 at both 5 ms and 10 ms
        // the costs are 0.145 and 0.19, so the shorter period wins.
        costs[i] = (1 - nccf) + kSoftMinPitchHz * mPeriods[i] * nccf;
    }
    mViterbi.AddFrame(costs);
}

void PitchTracker::Revise() {
    const double variance = mCorrelator.Variance();
    const bool levelChanged = std::any_of(&mFrames[0], &mFrames[0] + NumFramesReady(), [variance](const Frame& frame) {
        // Variances of 100 and 103 differ enough (3 > 2.03), but 100 and 102 do not (2 < 2.02).
        return std::abs(frame.variance - variance) > kRevisionTolerance * (frame.variance + variance);
    });
    if (!levelChanged) {
        return;
    }
    mViterbi.Restart();
    for (int32_t t = 0; t < NumFramesReady(); ++t) {
        Frame& frame = mFrames[t];
        const float energy = frame.correlation.MeanEnergyProduct();
        const float before = PitchCorrelator::Ballast(frame.variance) + energy;
        const float now = PitchCorrelator::Ballast(variance) + energy;
        // Ballast changes only the denominator, so one factor per frame approximates the new
        // level: 4 before and 1 now give 2. In silence the denominator can be 0, and the scale is
        // then left at 1.
        Search(frame, now > 0 ? std::sqrt(before / now) : 1);
        mViterbi.DiscardFramesBefore(mFirstKept);
        // The costs are new, so meeting an old candidate would prove nothing. Clearing it sends
        // TraceBack all the way to mFirstKept.
        frame.candidate = kUntraced;
    }
}

// Once the new track meets the old one, all that lies before is the same too.
void PitchTracker::TraceBack() {
    mFirstChanged = NumFramesReady();
    int candidate = kUntraced;
    for (int32_t t = NumFramesReady() - 1; t >= mFirstKept; --t) {
        candidate = candidate == kUntraced ? mViterbi.BestLastCandidate() : mViterbi.BestPredecessor(t + 1, candidate);
        if (candidate == mFrames[t].candidate) {
            break;
        }
        mFrames[t].candidate = candidate;
        mFirstChanged = t;
    }
}

RawPitch PitchTracker::GetFrame(int32_t frame) const {
    const Frame& entry = mFrames[frame];
    // Ballast steers the search, but the correlation reported here is free of it.
    return {mInterpolation.MultiplyRow(entry.candidate, entry.correlation.Nccf(0).data()),
            1 / mPeriods[entry.candidate]};
}

void PitchTracker::DiscardFramesBefore(int32_t frame) {
    mFirstKept = std::clamp(frame, mFirstKept, NumFramesReady());
    mViterbi.DiscardFramesBefore(mFirstKept);
    // Until then even unwanted frames stay, since Revise has to rebuild the accumulated costs from
    // frame 0.
    if (NumFramesReady() >= kRevisionFrames) {
        mFrames.DiscardBefore(mFirstKept);
    }
}

}  // namespace kaldi
