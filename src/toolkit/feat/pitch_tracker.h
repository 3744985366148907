#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/feat/banded_matrix.h"
#include "toolkit/feat/pitch_correlation.h"
#include "toolkit/feat/pitch_viterbi.h"
#include "toolkit/feat/sliding_buffer.h"

namespace kaldi {

struct RawPitch {
    float nccf;  // near 1 where the frame is voiced
    float hz;    // unvoiced frames get a pitch too, which joins their neighbours smoothly
};

// Follows the pitch of a stream. A frame is ready as soon as it is computed, and later audio may change it.
// The track depends a little on how the audio is cut into calls.
class PitchTracker {
public:
    PitchTracker();

    void AcceptWaveform(const float* samples, size_t count);
    void InputFinished();

    int32_t NumFramesReady() const { return static_cast<int32_t>(mFrames.End()); }

    // The last call left the frames before this one as they were.
    int32_t FirstChangedFrame() const { return mFirstChanged; }

    // The frame must be ready and not discarded.
    RawPitch GetFrame(int32_t frame) const;

    // Discarded frames are no longer revised; the others get the values that they would have got anyway.
    void DiscardFramesBefore(int32_t frame);

private:
    static constexpr int kUntraced = -1;

    struct Frame {
        FrameCorrelation correlation;
        double variance;  // of the signal, as known when the frame was computed
        int candidate;
    };

    void SearchNewFrames();
    void Search(const Frame& frame, float nccfScale);
    void Revise();
    void TraceBack();

    CandidateVector mPeriods;     // in seconds
    BandedMatrix mInterpolation;  // from lags to candidates
    PitchCorrelator mCorrelator;
    PitchViterbi mViterbi;
    SlidingBuffer<Frame> mFrames;
    int32_t mFirstKept = 0;
    int32_t mFirstChanged = 0;
};

}  // namespace kaldi
