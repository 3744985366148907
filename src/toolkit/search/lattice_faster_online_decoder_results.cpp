/*
 * Turns the token history into results: a best path, a raw lattice and the cost of ending in a
 * final state. Each query first checks the phase, then scans the newest token list, where final
 * costs count only if some active token is in a final state. From there a best path follows each
 * token's best predecessor back, while the raw lattice makes a state of each token and an arc of
 * each link. The methods are const, yet GetBestPath updates the path cached between calls.
 */
#include <algorithm>

#include "toolkit/io/error.h"
#include "toolkit/search/lattice_faster_online_decoder.h"

namespace kaldi {
namespace {

// Looks at the source token alone, so a probe link with just that field set finds all links that
// leave a token.
bool LeavesEarlier(const TokenLink& a, const TokenLink& b) {
    return a.step.from < b.step.from;
}

// An order in which all links lead forward, and token 0 comes first. The links are sorted by LeavesEarlier.
std::vector<TokenId> TopSortTokens(TokenId numTokens, const std::vector<TokenLink>& links) {
    // Parallel links between two tokens are counted one by one here and taken off one by one
    // below.
    std::vector<int32_t> numWaysIn(numTokens, 0);
    for (const TokenLink& link : links) {
        ++numWaysIn[link.to];
    }
    std::vector<TokenId> order;
    for (TokenId token = 0; token < numTokens; ++token) {
        if (numWaysIn[token] == 0) {
            order.push_back(token);
        }
    }
    // The list doubles as the work queue and grows during the walk, so it is read by index:
    // push_back may move the elements.
    for (size_t next = 0; next < order.size(); ++next) {
        const auto [begin, end] =
            std::equal_range(links.begin(), links.end(), TokenLink{kNoToken, {order[next]}}, LeavesEarlier);
        for (auto link = begin; link != end; ++link) {
            if (--numWaysIn[link->to] == 0) {
                order.push_back(link->to);
            }
        }
    }
    // Tokens on a cycle, or behind one, never get down to zero ways in, which leaves the order
    // short.
    if (order.size() != numWaysIn.size()) {
        KALDI_ERROR("Cannot make a lattice: the graph has an epsilon cycle");
    }
    return order;
}

}  // namespace

void LatticeFasterOnlineDecoder::RequireResults(const char* operation, bool useFinalProbs) const {
    // Finalizing prunes with the final costs, so tokens that matter only without them may be gone.
    if (mPhase != Phase::kFinalized) {
        RequireDecoding();
    } else if (!useFinalProbs) {
        KALDI_ERROR("You cannot call FinalizeDecoding() and then call ", operation, " with use_final_probs == false");
    }
}

LatticeFasterOnlineDecoder::BestCosts LatticeFasterOnlineDecoder::ComputeFinalCosts() const {
    // The stored costs are needed because the tokens behind them may have been pruned.
    if (mPhase == Phase::kFinalized) {
        return mFinalizedCosts;
    }
    RequireDecoding();
    // An empty newest list leaves both costs infinite, which reads as no final state reached.
    BestCosts best;
    for (TokenId token = mHistory.NewestBegin(); token < mHistory.NumTokens(); ++token) {
        const float cost = mHistory[token].best.cost;
        best.withoutFinal = std::min(best.withoutFinal, cost);
        best.withFinal = std::min(best.withFinal, cost + FinalCost(token, true));
    }
    return best;
}

float LatticeFasterOnlineDecoder::FinalCost(TokenId token, bool useFinalCosts) const {
    // Without final costs the token is not looked up, so kNoToken may be passed.
    return useFinalCosts ? mGraph.Final(mHistory[token].state) : 0;
}

float LatticeFasterOnlineDecoder::FinalRelativeCost() const {
    const BestCosts best = ComputeFinalCosts();
    // Tokens of cost 10 and 12 with final costs infinite and 1 give 13 - 10 = 3. The test also
    // keeps infinity from being subtracted from infinity, which is not a number.
    return best.ReachedFinal() ? best.withFinal - best.withoutFinal : kInfiniteCost;
}

LatticeArc LatticeFasterOnlineDecoder::ToLatticeArc(const TokenStep& step, StateId nextstate) const {
    // A token without a predecessor has no graph arc to look up. That holds for the start of a
    // search and, after old frames are forgotten, for the tokens of the first list kept.
    if (step.from == kNoToken) {
        return {0, 0, LatticeWeight::One(), nextstate};
    }
    const DecodingGraph::Arc& arc = mGraph.ArcAt(step.arc);
    return {arc.ilabel, arc.olabel, {arc.weight, step.acousticCost}, nextstate};
}

LatticeFasterOnlineDecoder::BestPathIterator LatticeFasterOnlineDecoder::BestPathEnd(bool useFinalProbs,
                                                                                     float* finalCost) const {
    RequireResults("BestPathEnd()", useFinalProbs);
    // If no final state is active, adding final costs would make every sum infinite and no token
    // could win.
    const bool useFinalCosts = useFinalProbs && ComputeFinalCosts().ReachedFinal();
    TokenId best = kNoToken;
    float bestCost = kInfiniteCost;
    // Ties go to the newest token, so a path takes the free epsilon arcs at its end, and their words.
    for (TokenId token = mHistory.NumTokens() - 1; token >= mHistory.NewestBegin(); --token) {
        if (const float cost = mHistory[token].best.cost + FinalCost(token, useFinalCosts); cost < bestCost) {
            bestCost = cost;
            best = token;
        }
    }
    if (best == kNoToken) {
        KALDI_WARNING("No final token found.");
    }
    // With no token the flag is false, so the reported cost is 0 and the history is not indexed
    // with kNoToken.
    if (finalCost != nullptr) {
        *finalCost = FinalCost(best, useFinalCosts && best != kNoToken);
    }
    return {best, NumFramesDecoded() - 1};
}

LatticeFasterOnlineDecoder::BestPathIterator LatticeFasterOnlineDecoder::TraceBackBestPath(BestPathIterator place,
                                                                                           LatticeArc* arc) const {
    // The place must not be Done, since its token is used as an index.
    const TokenStep& step = mHistory[place.token].best;
    *arc = ToLatticeArc(step, kNoStateId);
    // Only an arc with an input label consumes a frame: from frame 7 such an arc leads back to 6,
    // an epsilon arc stays at 7.
    return {step.from, arc->ilabel != 0 ? place.frame - 1 : place.frame};
}

bool LatticeFasterOnlineDecoder::GetBestPath(Lattice* path, bool useFinalProbs) const {
    float finalCost = 0;
    TokenId token = BestPathEnd(useFinalProbs, &finalCost).token;
    // This also ends its share in mBestPath, which can then change in place.
    path->DeleteStates();
    if (token == kNoToken) {
        return false;
    }

    // Token numbers rise along a path, except within a frame, where a missed meeting only delays the next one.
    mTrace.clear();
    // Walks back until it meets the stored path, dropping stored tokens that are newer than the
    // current one. With 0, 4, 9, 15 stored and a new path 0, 4, 11, 18, it collects 18 and 11,
    // drops 15 and 9, and stops at 4.
    for (;; token = mHistory[token].best.from) {
        while (!mBestPathTokens.empty() && mBestPathTokens.back() > token) {
            mBestPathTokens.pop_back();
        }
        if (token == (mBestPathTokens.empty() ? kNoToken : mBestPathTokens.back())) {
            break;
        }
        // Rounding can close a circle where the graph has an epsilon cycle of almost no cost.
        if (mTrace.size() == static_cast<size_t>(mHistory.NumTokens())) {
            KALDI_ERROR("Error tracing best-path back (likely bug in token-pruning algorithm)");
        }
        mTrace.push_back(token);
    }

    // Keeps just the arcs up to the meeting point. The trace runs from newest to oldest, so it is
    // appended in reverse, each new arc leaving the state added before.
    mBestPath.TruncatePath(mBestPathTokens.size());
    for (auto next = mTrace.rbegin(); next != mTrace.rend(); ++next) {
        const StateId state = mBestPath.AddState();
        mBestPath.AddArc(state - 1, ToLatticeArc(mHistory[*next].best, state));
        mBestPathTokens.push_back(*next);
    }
    // Set on every call, even if no arc changed, because the choice of final costs may differ from
    // the last call.
    mBestPath.SetFinal(mBestPath.NumStates() - 1, {finalCost, 0});
    *path = mBestPath;
    return true;
}

bool LatticeFasterOnlineDecoder::GetRawLattice(Lattice* lattice, bool useFinalProbs) const {
    RequireResults("GetRawLattice()", useFinalProbs);
    lattice->DeleteStates();
    for (int32_t list = 0; list < mHistory.NumLists(); ++list) {
        if (mHistory.Begin(list) == mHistory.End(list)) {
            KALDI_WARNING("GetRawLattice: no tokens active on frame ", list, ": not producing lattice.\n");
            return false;
        }
    }

    // When the history keeps no links, these are only the best steps, so each token has at most
    // one way in.
    std::vector<TokenLink> links = mHistory.Links();
    std::stable_sort(links.begin(), links.end(), LeavesEarlier);
    std::vector<StateId> stateOf(mHistory.NumTokens());
    // States are created in this order, so each arc leads to a higher state number.
    for (const TokenId token : TopSortTokens(mHistory.NumTokens(), links)) {
        stateOf[token] = lattice->AddState();
    }
    // Token 0 exists because list 0 was found not to be empty.
    lattice->SetStart(stateOf[0]);
    for (const TokenLink& link : links) {
        lattice->AddArc(stateOf[link.step.from], ToLatticeArc(link.step, stateOf[link.to]));
    }
    const bool useFinalCosts = useFinalProbs && ComputeFinalCosts().ReachedFinal();
    for (TokenId token = mHistory.NewestBegin(); token < mHistory.NumTokens(); ++token) {
        // An infinite cost marks a state that is not final. Without final costs each token of the
        // newest list becomes final at cost 0.
        if (const float cost = FinalCost(token, useFinalCosts); cost != kInfiniteCost) {
            lattice->SetFinal(stateOf[token], {cost, 0});
        }
    }
    return true;
}

}  // namespace kaldi
