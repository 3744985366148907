/*
 * Runs a beam search over a DecodingGraph, frame by frame. ProcessEmitting builds the next token
 * list from the newest one, ProcessNonemitting completes it over epsilon arcs, and the history is
 * pruned at intervals before a frame. mTokenOfState and mQueued are indexed by state, serve only
 * the list being built and must be clear again when it is done. mPhase guards the order of calls:
 * InitDecoding comes first, and after FinalizeDecoding or a failed frame no more frames are
 * decoded until it is called again.
 */
#include "toolkit/search/lattice_faster_online_decoder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "toolkit/io/error.h"

namespace kaldi {
namespace {

// No token costs more. Tests against a cut-off are written so that NaN fails them too, whatever a damaged model scores.
constexpr float kHighestCost = std::numeric_limits<float>::max();

// Frames of a best path that a search of minutes reaches before it is reset.
constexpr size_t kUsualPathLength = 32768;

int32_t CountUpTo(const std::vector<float>& costs, float limit) {
    int32_t count = 0;
    for (const float cost : costs) {
        count += cost <= limit;
    }
    return count;
}

// The cost that sorting would put at this rank. Bisection only counts, which is faster here than partitioning.
float NthLowest(const std::vector<float>& costs, int32_t rank, float lowest, float highest) {
    // The rank counts from 0. For the costs 1, 2, 4, 7 and rank 2, the middle 4 has 3 costs up to
    // it and becomes the upper bound; 2.5 has 2, which ends the search, and the lowest cost above
    // 2.5 is 4.
    float below = lowest;
    int32_t numBelow = CountUpTo(costs, below);
    if (numBelow > rank) {
        return lowest;
    }
    for (float above = highest; numBelow < rank;) {
        // Halving before adding keeps the sum of two huge costs from overflowing.
        const float middle = below / 2 + above / 2;
        // Among equal costs no bound may have exactly the wanted count below it. The loop then
        // stops once no float lies between the two bounds, and the scan below still finds the
        // right cost.
        if (!(below < middle && middle < above)) {
            break;
        }
        if (const int32_t count = CountUpTo(costs, middle); count <= rank) {
            below = middle;
            numBelow = count;
        } else {
            above = middle;
        }
    }
    float next = highest;
    for (const float cost : costs) {
        next = std::min(next, cost > below ? cost : highest);
    }
    return next;
}

}  // namespace

LatticeFasterOnlineDecoder::LatticeFasterOnlineDecoder(const DecodingGraph& graph,
                                                       const LatticeFasterDecoderConfig& config)
    : mGraph(graph),
      mConfig(config),
      mHistory(config.keep_alternatives, config.lattice_beam),
      mTokenOfState(graph.NumStates(), kNoToken),
      mQueued(graph.NumStates(), false) {
    // The beams are tested in the negated form so that NaN is refused too. An interval of 0 would
    // make AdvanceTo divide by zero.
    if (!(config.beam >= 0 && config.lattice_beam >= 0) || config.max_active < 0 || config.min_active < 0 ||
        config.prune_interval < 1) {
        KALDI_ERROR("Bad search options: beam ", config.beam, ", lattice_beam ", config.lattice_beam, ", max_active ",
                    config.max_active, ", min_active ", config.min_active, ", prune_interval ", config.prune_interval);
    }
    ForgetBestPath();
}

void LatticeFasterOnlineDecoder::CheckFits(const DecodableInterface& decodable) const {
    // A label equal to NumIndices() still fits, because 0 stands for epsilon and transition ids
    // count from 1.
    if (mGraph.MaxInputLabel() > decodable.NumIndices()) {
        KALDI_ERROR("Graph has the input label ", mGraph.MaxInputLabel(), " but the model has only ",
                    decodable.NumIndices(), " transition ids");
    }
}

void LatticeFasterOnlineDecoder::RequireDecoding() const {
    // An idle and a finalized search fail here alike.
    if (mPhase != Phase::kDecoding) {
        KALDI_ERROR("No search is running: call InitDecoding() first");
    }
}

void LatticeFasterOnlineDecoder::InitDecoding(int32_t baseFrame) {
    mPhase = Phase::kDecoding;
    mBaseFrame = baseFrame;
    mWarned = false;
    ForgetBestPath();
    // A frame that was cut short by an error has left its marks.
    std::fill(mTokenOfState.begin(), mTokenOfState.end(), kNoToken);
    std::fill(mQueued.begin(), mQueued.end(), false);
    mHistory.ClearActiveTokens();
    mHistory.StartList();
    FindOrAddToken(mGraph.Start(), TokenStep());
    ProcessNonemitting(mConfig.beam);
}

// A path of the usual length grows in place; one that has grown longer goes back to the heap.
void LatticeFasterOnlineDecoder::ForgetBestPath() {
    mBestPathTokens.clear();
    if (mTrace.capacity() > kUsualPathLength) {
        mTrace = std::vector<TokenId>();
    }
    // The capacity of mBestPathTokens speaks for mBestPath as well, so the room of both must be
    // set together. Below the usual length means first use, above it means that a long path has
    // been held, and an exact match needs nothing.
    if (mBestPathTokens.capacity() < kUsualPathLength) {
        mBestPathTokens.reserve(kUsualPathLength);
        mBestPath.Reserve(kUsualPathLength + 1, kUsualPathLength);
    } else if (mBestPathTokens.capacity() > kUsualPathLength) {
        mBestPathTokens = std::vector<TokenId>();
        mBestPathTokens.reserve(kUsualPathLength);
        mBestPath = Lattice();
        mBestPath.Reserve(kUsualPathLength + 1, kUsualPathLength);
    }
}

void LatticeFasterOnlineDecoder::AdvanceDecoding(DecodableInterface* decodable, int32_t maxFrames) {
    AdvanceTo(decodable, decodable->NumFramesReady(), maxFrames);
}

void LatticeFasterOnlineDecoder::AdvanceDecodingByNnetComputed(DecodableInterface* decodable, int32_t maxFrames) {
    // DeleteLogs is told the number of frames decoded in this call, once AdvanceTo has finished
    // with them.
    decodable->DeleteLogs(AdvanceTo(decodable, decodable->NumFramesNnetComputed(), maxFrames));
}

// Returns the number of frames that it decoded.
int32_t LatticeFasterOnlineDecoder::AdvanceTo(DecodableInterface* decodable, int32_t endFrame, int32_t maxFrames) {
    RequireDecoding();
    CheckFits(*decodable);
    int32_t count = 0;
    // A negative maxFrames never equals the count, so it sets no limit; 0 decodes nothing.
    for (; count != maxFrames && mBaseFrame + NumFramesDecoded() < endFrame; ++count) {
        // With an interval of 25, pruning comes before frames 0, 25 and 50 of the history. It sits
        // inside the loop, so a call that finds no frame ready does not prune.
        if (NumFramesDecoded() % mConfig.prune_interval == 0) {
            AfterPruning(mHistory.PruneActiveTokens(mConfig.lattice_beam * mConfig.prune_scale));
        }
        DecodeFrame(decodable);
    }
    return count;
}

void LatticeFasterOnlineDecoder::DecodeFrame(DecodableInterface* decodable) {
    const int32_t frame = mBaseFrame + NumFramesDecoded();
    const FrameScores scores = decodable->ScoresOf(frame);
    // Scores are either read from a table or asked for one by one. ProcessEmitting is instantiated
    // for both, so the choice falls once per frame and not at every arc.
    const auto readScore = [scores](int32_t id) { return scores.ofPdf[scores.pdfOfIndex[id]]; };
    const auto askScore = [decodable, frame](int32_t id) { return decodable->LogLikelihood(frame, id); };
    mPhase = Phase::kIdle;  // an error halfway through a frame ends the search
    ProcessNonemitting(scores.ofPdf != nullptr ? ProcessEmitting(readScore) : ProcessEmitting(askScore));
    mPhase = Phase::kDecoding;
}

LatticeFasterOnlineDecoder::Cutoff LatticeFasterOnlineDecoder::GetCutoff() {
    const TokenId first = mHistory.NewestBegin();
    const int32_t count = mHistory.NumTokens() - first;
    mCosts.resize(count);
    float lowest = kInfiniteCost;
    float highest = -kInfiniteCost;
    TokenId best = kNoToken;
    for (int32_t i = 0; i < count; ++i) {
        const float cost = mCosts[i] = mHistory[first + i].best.cost;
        // Infinity and NaN fail this comparison, so best stays kNoToken if the list holds nothing
        // else. Of equal tokens the earliest wins.
        best = cost < lowest ? first + i : best;
        lowest = std::min(lowest, cost);
        highest = std::max(highest, cost);
    }
    // The next frame gets the beam that this cut-off amounts to, widened a little: a cut-off of 9
    // over a lowest cost of 2 with a beam_delta of 0.5 gives 7.5.
    const auto limitedTo = [&](float cost) { return Cutoff{cost, cost - lowest + mConfig.beam_delta, best}; };

    // Counting shows whether a limit applies, so the costs are ranked only when one does.
    const float beamCutoff = lowest + mConfig.beam;
    const int32_t numInBeam = CountUpTo(mCosts, beamCutoff);
    if (numInBeam > mConfig.max_active) {
        // Ranks count from 0 and a cost equal to the cut-off is kept. With max_active 2 and 1, 2,
        // 4, 7 in the beam, the cut-off is 4 and three tokens go on.
        if (const float cost = NthLowest(mCosts, mConfig.max_active, lowest, beamCutoff); cost < beamCutoff) {
            return limitedTo(cost);
        }
    } else if (numInBeam <= mConfig.min_active) {
        // Too few tokens lie in the beam, so the cut-off rises beyond it to the cost at rank
        // min_active. A list no longer than min_active is kept whole: the cut-off is infinite, and
        // so is the adaptive beam, which leaves nextCutoff at kHighestCost.
        return limitedTo(count > mConfig.min_active ? NthLowest(mCosts, mConfig.min_active, beamCutoff, highest)
                                                    : kInfiniteCost);
    }
    return {beamCutoff, mConfig.beam, best};
}

// Returns whether the state's token is new or has become cheaper.
inline bool LatticeFasterOnlineDecoder::FindOrAddToken(StateId state, TokenStep step) {
    TokenId& token = mTokenOfState[state];
    if (token == kNoToken) {
        // The count is the id that the new token will get, so it is read before the token is
        // added.
        token = mHistory.NumTokens();
        mHistory.AddToken(state, step);
        return true;
    }
    // An equal cost does not count as cheaper. Otherwise an epsilon cycle of cost 0 would keep the
    // queue in ProcessNonemitting busy forever.
    if (step.cost < mHistory[token].best.cost) {
        mHistory[token].best = step;
        return true;
    }
    return false;
}

// Builds the next list from the newest one, and returns its cut-off.
template <typename Scores>
float LatticeFasterOnlineDecoder::ProcessEmitting(const Scores& logLikelihood) {
    // The cut-off and the bounds of the old list must be taken before StartList(), which makes the
    // new, empty list the newest.
    const Cutoff cutoff = GetCutoff();
    const TokenId begin = mHistory.NewestBegin();
    const TokenId end = mHistory.NumTokens();
    mHistory.StartList();
    if (cutoff.best == kNoToken) {
        return kHighestCost;
    }

    // The offset keeps costs near zero, and so precise, however long the search runs.
    const float offset = -mHistory[cutoff.best].best.cost;
    // The best token's arcs give a first bound, before any token is made.
    float nextCutoff = kHighestCost;
    // The best token's cost and the offset cancel out, so neither appears in the sum.
    for (const DecodingGraph::Arc& arc : mGraph.EmittingArcs(mHistory[cutoff.best].state)) {
        nextCutoff = std::min(nextCutoff, arc.weight - logLikelihood(arc.ilabel) + cutoff.adaptiveBeam);
    }

    for (TokenId from = begin; from < end; ++from) {
        const float fromCost = mHistory[from].best.cost;
        if (fromCost > cutoff.cost) {
            continue;
        }
        for (const DecodingGraph::Arc& arc : mGraph.EmittingArcs(mHistory[from].state)) {
            const float acousticCost = -logLikelihood(arc.ilabel);
            // With a best cost of 100, a token at 103, an acoustic cost of 2 and an arc weight of
            // 0.5, this gives 103 + (-100 + 2) + 0.5 = 5.5.
            const float cost = fromCost + (offset + acousticCost) + arc.weight;
            if (!(cost <= nextCutoff)) {
                continue;
            }
            // The bound only falls, so tokens made early may end up above the value returned. They
            // stay in the list, but ForEachEpsilonStep does not extend them.
            nextCutoff = std::min(nextCutoff, cost + cutoff.adaptiveBeam);
            const TokenStep step = {from, mGraph.IndexOf(arc), acousticCost, cost};
            FindOrAddToken(arc.nextstate, step);
            // A step that lost to a cheaper one is linked as well, since it is another way to the
            // same token. FindOrAddToken has to run first, so that the state has a token to link
            // to.
            if (mConfig.keep_alternatives) {
                mHistory.AddLink(mTokenOfState[arc.nextstate], step);
            }
        }
    }
    return nextCutoff;
}

// Completes the newest list over the epsilon arcs.
void LatticeFasterOnlineDecoder::ProcessNonemitting(float cutoff) {
    // The mark keeps a state from waiting in the queue twice. It is lifted when the state's turn
    // comes, so a cheaper cost found later can queue it again.
    const auto enqueue = [this](StateId state) {
        if (!mGraph.EpsilonArcs(state).empty() && !std::exchange(mQueued[state], true)) {
            mQueue.push_back(mTokenOfState[state]);
        }
    };
    QueueEpsilonSources();
    // Despite its wording this also appears when tokens live but none has an epsilon arc.
    if (mQueue.empty() && !std::exchange(mWarned, true)) {
        KALDI_WARNING("Error, no surviving tokens: frame is ", NumFramesDecoded() - 1);
    }

    // First in, first out: the other order takes exponential time on some graphs.
    for (size_t next = 0; next < mQueue.size(); ++next) {
        // Copied out, and reached by index, because visiting the arcs may grow mQueue and move its
        // elements.
        const TokenId from = mQueue[next];
        mQueued[mHistory[from].state] = false;
        ForEachEpsilonStep(from, cutoff, [&](StateId state, TokenStep step) {
            if (FindOrAddToken(state, step)) {
                enqueue(state);
            }
        });
    }

    // Links are made last, when the costs that they record no longer change.
    for (TokenId token = mHistory.NewestBegin(); mConfig.keep_alternatives && token < mHistory.NumTokens(); ++token) {
        // Each state visited here already has a token, because the queue ran with the same cut-off
        // until no cost changed.
        ForEachEpsilonStep(token, cutoff,
                           [this](StateId state, TokenStep step) { mHistory.AddLink(mTokenOfState[state], step); });
    }
    // Clears just the entries that this list has set, which is far less work than filling the
    // table for all states. The links above still need them, so this comes last.
    for (TokenId token = mHistory.NewestBegin(); token < mHistory.NumTokens(); ++token) {
        mTokenOfState[mHistory[token].state] = kNoToken;
    }
}

void LatticeFasterOnlineDecoder::QueueEpsilonSources() {
    mQueue.resize(mHistory.NumTokens() - mHistory.NewestBegin());
    size_t count = 0;
    for (TokenId token = mHistory.NewestBegin(), end = mHistory.NumTokens(); token < end; ++token) {
        mQueue[count] = token;
        // Each token is written, but the count moves on only past one with epsilon arcs, so the
        // next token overwrites the others. If 5 and 7 of the tokens 5, 6, 7 have such arcs, {5,
        // 7} remains.
        count += !mGraph.EpsilonArcs(mHistory[token].state).empty();
    }
    mQueue.resize(count);
    for (const TokenId token : mQueue) {
        mQueued[mHistory[token].state] = true;
    }
}

template <typename Visitor>
void LatticeFasterOnlineDecoder::ForEachEpsilonStep(TokenId from, float cutoff, const Visitor& visit) const {
    const float fromCost = mHistory[from].best.cost;
    // A token above the cut-off is not extended even if an arc of negative weight would bring it
    // back below. A NaN cost gets past this test but fails the one in the loop.
    if (fromCost > cutoff) {
        return;
    }
    for (const DecodingGraph::Arc& arc : mGraph.EpsilonArcs(mHistory[from].state)) {
        if (const float cost = fromCost + arc.weight; cost < cutoff) {
            visit(arc.nextstate, TokenStep{from, mGraph.IndexOf(arc), 0, cost});
        }
    }
}

void LatticeFasterOnlineDecoder::AfterPruning(TokenHistory::PruneResult result) {
    // Ids from firstRenumbered on may now mean other tokens, so the remembered path is cut back to
    // an entry below it: 3, 8, 15, 21 with a limit of 10 leaves 3 and 8.
    while (!mBestPathTokens.empty() && mBestPathTokens.back() >= result.firstRenumbered) {
        mBestPathTokens.pop_back();
    }
    if (result.metEmptyList) {
        if (!std::exchange(mWarned, true)) {
            KALDI_WARNING("No tokens alive [doing pruning].. warning first time only for each utterance\n");
        }
        KALDI_WARNING("No tokens alive [doing pruning]\n");
    }
}

void LatticeFasterOnlineDecoder::ResetDecoding(int32_t keptFrames) {
    RequireDecoding();
    if (keptFrames < 1) {
        KALDI_ERROR("A reset cannot keep ", keptFrames, " frames");
    }
    // With 120 frames decoded and 50 kept, 70 are dropped and the base rises by 70, so DecodeFrame
    // goes on with the same next frame. The remembered path refers to the old tokens and must go
    // too.
    if (const int32_t dropped = NumFramesDecoded() - keptFrames; dropped > 0) {
        mHistory.RestActiveTokens(dropped);
        ForgetBestPath();
        mBaseFrame += dropped;
    }
}

void LatticeFasterOnlineDecoder::FinalizeDecoding() {
    if (mPhase == Phase::kFinalized) {
        return;
    }
    RequireDecoding();
    if (mHistory.NewestBegin() == mHistory.NumTokens()) {
        KALDI_WARNING("No tokens alive at end of file\n");
    }
    // Taken before the pruning below, which changes the tokens that these costs are worked out
    // from.
    mFinalizedCosts = ComputeFinalCosts();
    mPhase = Phase::kFinalized;

    const bool reachedFinal = mFinalizedCosts.ReachedFinal();
    const float bestCost = reachedFinal ? mFinalizedCosts.withFinal : mFinalizedCosts.withoutFinal;
    mCosts.clear();
    for (TokenId token = mHistory.NewestBegin(); token < mHistory.NumTokens(); ++token) {
        // Costs are relative to the best one and stand in the order of the newest list. A token at
        // 7 with a final cost of 1.5 gets 0.5 if the best total is 8. bestCost and FinalCost must
        // agree on whether final costs count, hence the shared reachedFinal.
        mCosts.push_back(mHistory[token].best.cost + FinalCost(token, reachedFinal) - bestCost);
    }
    AfterPruning(mHistory.PruneForwardLinksFinal(mCosts));
}

}  // namespace kaldi
