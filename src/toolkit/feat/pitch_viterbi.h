#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "toolkit/feat/float4.h"
#include "toolkit/feat/sliding_buffer.h"

namespace kaldi {

// The candidate periods run from that of 400 Hz to that of 50 Hz, each this much longer than the one before.
inline constexpr int kNumPitchCandidates = 417;
inline constexpr double kPitchCandidateRatio = 1.005;

using CandidateVector = std::array<float, kNumPitchCandidates>;

// Finds the cheapest sequence of candidates, where a jump costs the square of its length.
//
// Only the costs are stored. The predecessor of a candidate is found again when it is asked for, which is cheaper than
// noting one for every candidate of every frame.
class PitchViterbi {
public:
    PitchViterbi();

    void AddFrame(const CandidateVector& localCosts);

    // Where the cheapest sequence through all frames ends. Ties go to the lowest candidate, here and below.
    int BestLastCandidate() const;

    // The frame before this one must not have been discarded.
    int BestPredecessor(int64_t frame, int candidate) const;

    // The last frame always stays.
    void DiscardFramesBefore(int64_t frame) { mCosts.DiscardBefore(std::min(frame, mCosts.End() - 1)); }

    void Restart() { mCosts.Clear(); }

private:
    static constexpr int kLast = kNumPitchCandidates - 1;
    static constexpr int kBlock = 8 * kLanes;
    static constexpr int kNumBlocks = kLast / kBlock;
    static_assert(kLast % kBlock == 0);

    // A scan may run this far past the last candidate, where it meets infinite costs.
    static constexpr int kPadding = 2 * kLanes - 1;
    using Costs = std::array<float, kNumPitchCandidates + kPadding>;

    // The best predecessors of the candidates 0, kBlock, 2 kBlock ... kLast.
    using Pivots = std::array<int, kNumBlocks + 1>;

    int BestPredecessorIn(const Costs& previous, int candidate, int first, int last) const;
    void FindPivotsBetween(const Costs& previous, int left, int right, Pivots* pivots) const;
    void Transition(const Costs& previous, Costs* costs) const;

    std::array<float, 2 * kLast + 1 + kPadding> mJumpCosts;  // of the lengths from -kLast on
    SlidingBuffer<Costs> mCosts;                             // of reaching each candidate; each frame's least is 0
};

}  // namespace kaldi
