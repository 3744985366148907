/*
 * Finds the cheapest path through the candidates, keeping one row of accumulated costs per frame.
 * AddFrame gives each candidate the cheapest way to reach it from the previous row, plus its local
 * cost. To read the path, start at BestLastCandidate and step back with BestPredecessor, which
 * searches the stored row again over all candidates. Scans handle eight predecessors at a time and
 * may run into the padding, so each row has to end in infinite costs.
 */
#include "toolkit/feat/pitch_viterbi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kaldi {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr size_t kUsualFramesHeld = 128;
constexpr float kJumpPenalty = 0.1f;  // for a squared change of log pitch

}  // namespace

PitchViterbi::PitchViterbi() : mCosts(kUsualFramesHeld) {
    // The cost of one step. An octave is about 139 steps, and 139 * 139 * unitCost is about 0.048,
    // which is 0.1 times the square of log 2.
    const float unitCost = static_cast<float>(std::pow(std::log(kPitchCandidateRatio), 2)) * kJumpPenalty;
    for (size_t i = 0; i < mJumpCosts.size(); ++i) {
        const int length = static_cast<int>(i) - kLast;
        mJumpCosts[i] = static_cast<float>(length * length) * unitCost;
    }
}

void PitchViterbi::AddFrame(const CandidateVector& localCosts) {
    const int64_t frame = mCosts.End();
    Costs& costs = *mCosts.Append();
    if (frame == 0) {
        costs.fill(0);
    } else {
        Transition(mCosts[frame - 1], &costs);
    }
    for (int i = 0; i < kNumPitchCandidates; ++i) {
        costs[i] += localCosts[i];
    }
    // The code above fills only the real candidates, but the loop below reads the padding too.
    std::fill(costs.begin() + kNumPitchCandidates, costs.end(), kInfinity);

    Float4 least = Splat(kInfinity);
    for (int i = 0; i < kNumPitchCandidates; i += 2 * kLanes) {
        least = Min(least, Min(Load4(&costs[i]), Load4(&costs[i + kLanes])));
    }
    // Taking off the least cost keeps the sums from growing along the stream until floats lose
    // their small differences. All candidates shift alike, so no choice changes.
    const float offset = MinAcross(least)[0];
    for (float& cost : costs) {
        cost -= offset;
    }
}

// The best predecessor never falls as the candidate rises. So those of a block's two ends enclose those of the whole
// block, and all blocks together try each predecessor about once.
void PitchViterbi::Transition(const Costs& previous, Costs* costs) const {
    Pivots pivots;
    // Both ends have to be known first, as the recursion takes its bounds from them.
    pivots.front() = BestPredecessorIn(previous, 0, 0, kLast);
    pivots.back() = BestPredecessorIn(previous, kLast, pivots.front(), kLast);
    FindPivotsBetween(previous, 0, kNumBlocks, &pivots);

    for (int block = 0; block < kNumBlocks; ++block) {
        Float4 best[kBlock / kLanes];
        std::fill(std::begin(best), std::end(best), Splat(kInfinity));
        // With pivots of 90 and 120, the 32 candidates of a block try 31 predecessors instead of
        // 417.
        for (int from = pivots[block]; from <= pivots[block + 1]; ++from) {
            const float* jumps = &mJumpCosts[kLast + block * kBlock - from];
            for (int v = 0; v < kBlock / kLanes; ++v) {
                best[v] = Min(best[v], Load4(jumps + v * kLanes) + previous[from]);
            }
        }
        for (int v = 0; v < kBlock / kLanes; ++v) {
            Store4(best[v], &(*costs)[block * kBlock + v * kLanes]);
        }
    }
    (*costs)[kLast] = mJumpCosts[pivots.back()] + previous[pivots.back()];
}

void PitchViterbi::FindPivotsBetween(const Costs& previous, int left, int right, Pivots* pivots) const {
    if (right - left < 2) {
        return;
    }
    // The middle pivot bounds the search in both halves, so each level of the recursion passes
    // over the predecessors about once.
    const int middle = (left + right) / 2;
    (*pivots)[middle] = BestPredecessorIn(previous, middle * kBlock, (*pivots)[left], (*pivots)[right]);
    FindPivotsBetween(previous, left, middle, pivots);
    FindPivotsBetween(previous, middle, right, pivots);
}

int PitchViterbi::BestPredecessorIn(const Costs& previous, int candidate, int first, int last) const {
    // Each lane follows every eighth predecessor. Their numbers are floats, which are exact and have a vector maximum.
    const float* jumps = &mJumpCosts[kLast - candidate];
    Float4 from = Float4{0, 1, 2, 3} + static_cast<float>(first);
    Float4 bestCost[2] = {Splat(kInfinity), Splat(kInfinity)};
    Float4 bestFrom[2] = {from, from};
    for (int i = first; i <= last; i += 2 * kLanes) {
        for (int v = 0; v < 2; ++v) {
            const Float4 cost = Load4(jumps + i + v * kLanes) + Load4(&previous[i + v * kLanes]);
            // The numbers in from only grow, so the maximum is the latest improvement. The strict
            // comparison keeps the lower predecessor on a tie.
            bestFrom[v] = Max(bestFrom[v], cost < bestCost[v] ? from : Float4{});
            bestCost[v] = Min(bestCost[v], cost);
            from += static_cast<float>(kLanes);
        }
    }
    const Float4 least = MinAcross(Min(bestCost[0], bestCost[1]));
    const Float4 limit = Splat(static_cast<float>(last));
    // Lanes that miss the least cost offer the limit instead, so the minimum is the lowest winner.
    // The limit also caps a scan that overran: one from 10 to 12 reads up to 17.
    const Float4 winners = Min(bestCost[0] == least ? bestFrom[0] : limit, bestCost[1] == least ? bestFrom[1] : limit);
    return static_cast<int>(MinAcross(Min(winners, limit))[0]);
}

int PitchViterbi::BestLastCandidate() const {
    const Costs& costs = mCosts[mCosts.End() - 1];
    return static_cast<int>(std::min_element(costs.begin(), costs.begin() + kNumPitchCandidates) - costs.begin());
}

int PitchViterbi::BestPredecessor(int64_t frame, int candidate) const {
    return BestPredecessorIn(mCosts[frame - 1], candidate, 0, kLast);
}

}  // namespace kaldi
