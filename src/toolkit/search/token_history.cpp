#include "toolkit/search/token_history.h"

#include <algorithm>
#include <cmath>

namespace kaldi {

TokenHistory::TokenHistory(bool keepLinks, float latticeBeam) : mKeepLinks(keepLinks), mLatticeBeam(latticeBeam) {
    // What a search usually holds: the tokens between two prunings and minutes of best paths, and 40 s of lists.
    // Growing to this size step by step would touch twice the memory, at every start of a recognition. A longer search
    // grows on in place.
    constexpr size_t kUsualTokens = 32768;
    constexpr size_t kUsualLists = 4096;
    mTokens.reserve(kUsualTokens);
    mExtraCosts.reserve(kUsualTokens);
    mNewIds.reserve(kUsualTokens);
    mLists.reserve(kUsualLists);
}

void TokenHistory::ClearActiveTokens() {
    mLists.clear();
    mTokens.clear();
    mLinks.clear();
    mExtraCosts.clear();
    mNewIds.clear();
    mNumPrunedLists = 0;
}

void TokenHistory::StartList() {
    mLists.push_back({NumTokens(), static_cast<uint32_t>(mLinks.size())});
}

std::vector<TokenLink> TokenHistory::Links() const {
    if (mKeepLinks) {
        return {mLinks.begin(), mLinks.end()};
    }
    std::vector<TokenLink> links;
    for (TokenId token = 0; token < NumTokens(); ++token) {
        if (mTokens[token].best.from != kNoToken) {
            links.push_back({token, mTokens[token].best});
        }
    }
    return links;
}

TokenHistory::PruneResult TokenHistory::PruneActiveTokens(float delta) {
    mExtraCosts.resize(mTokens.size(), 0.0f);
    return PruneBack(1, delta);
}

TokenHistory::PruneResult TokenHistory::PruneForwardLinksFinal(const std::vector<float>& extraCosts) {
    mExtraCosts.resize(mTokens.size(), 0.0f);
    std::transform(extraCosts.begin(), extraCosts.end(), mExtraCosts.begin() + NewestBegin(),
                   [this](float cost) { return cost <= mLatticeBeam ? cost : kInfiniteCost; });
    const int32_t newest = NumLists() - 1;
    if (mKeepLinks) {
        FollowLinks(newest, newest);
    } else {
        FollowBestSteps(newest, newest);
    }
    mNumPrunedLists = 0;
    return PruneBack(0, 0);
}

TokenHistory::PruneResult TokenHistory::PruneBack(int32_t oldestList, float delta) {
    int32_t list = NumLists() - 1;
    bool metEmptyList = false;
    for (bool changed = true; changed && list > oldestList;) {
        --list;
        metEmptyList |= Begin(list) == End(list);
        changed = UpdateExtraCosts(list, delta);
    }
    mNumPrunedLists = NumLists() - 1;
    Compact(list);
    return {Begin(list), metEmptyList};
}

// Those of the next list must be up to date. Returns whether the list before needs the same.
bool TokenHistory::UpdateExtraCosts(int32_t list, float delta) {
    const auto begin = mExtraCosts.begin() + Begin(list);
    const auto end = mExtraCosts.begin() + End(list);
    const bool firstTime = list >= mNumPrunedLists;
    if (!firstTime) {
        mOldExtraCosts.assign(begin, end);
    }
    std::fill(begin, end, kInfiniteCost);
    if (mKeepLinks) {
        FollowLinks(list + 1, list);
        FollowLinks(list, list);
    } else {
        FollowBestSteps(list + 1, list);
    }
    return firstTime || !std::equal(begin, end, mOldExtraCosts.begin(),
                                    [delta](float now, float before) { return std::abs(now - before) <= delta; });
}

float TokenHistory::ExtraCost(const TokenLink& link) const {
    const float cost = mExtraCosts[link.to] + (link.step.cost - mTokens[link.to].best.cost);
    return cost <= mLatticeBeam ? cost : kInfiniteCost;
}

// Lowers the extra costs of one list by the links that lead from it into the same or the next one.
void TokenHistory::FollowLinks(int32_t toList, int32_t fromList) {
    const TokenId fromBegin = Begin(fromList);
    const TokenId fromEnd = End(fromList);
    // Within a list one link can lower the token that another leads to.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = LinksBegin(toList + 1); i-- > LinksBegin(toList);) {
            const TokenId from = mLinks[i].step.from;
            if (from >= fromBegin && from < fromEnd && ExtraCost(mLinks[i]) < mExtraCosts[from]) {
                mExtraCosts[from] = ExtraCost(mLinks[i]);
                again = toList == fromList;
            }
        }
    }
}

// Saves the tokens of one list that lie on the best path to a surviving token of the same or the next one.
void TokenHistory::FollowBestSteps(int32_t toList, int32_t fromList) {
    const TokenId fromBegin = Begin(fromList);
    const TokenId fromEnd = End(fromList);
    const TokenId end = End(toList);
    for (TokenId token = Begin(toList); token < end; ++token) {
        if (mExtraCosts[token] == kInfiniteCost) {
            continue;
        }
        for (TokenId from = mTokens[token].best.from;
             from >= fromBegin && from < fromEnd && mExtraCosts[from] == kInfiniteCost;
             from = mTokens[from].best.from) {
            mExtraCosts[from] = 0;
        }
    }
}

void TokenHistory::RestActiveTokens(int32_t count) {
    mExtraCosts.resize(mTokens.size(), 0.0f);
    std::fill(mExtraCosts.begin() + 1, mExtraCosts.begin() + End(count), kInfiniteCost);
    Compact(0);
    std::copy(mLists.begin() + 1 + count, mLists.end(), mLists.begin() + 1);
    mLists.resize(mLists.size() - count);
    mNumPrunedLists = std::max(mNumPrunedLists - count, 0);
    for (TokenId token = Begin(1); token < End(1); ++token) {
        mTokens[token].best.from = kNoToken;
    }
    mLists.shrink_to_fit();
    mLinks.shrink_to_fit();
    mTokens.shrink_to_fit();
    mExtraCosts.shrink_to_fit();
    mNewIds.clear();
}

// Removes the tokens with an infinite extra cost, and the links that have one or that leave such a token.
void TokenHistory::Compact(int32_t firstList) {
    const TokenId first = Begin(firstList);
    mNewIds.resize(NumTokens() - first);
    TokenId numTokens = first;
    for (TokenId token = first; token < NumTokens(); ++token) {
        mNewIds[token - first] = mExtraCosts[token] == kInfiniteCost ? kNoToken : numTokens++;
    }
    const auto newId = [&](TokenId token) { return token < first ? token : mNewIds[token - first]; };

    size_t numLinks = LinksBegin(firstList);
    numTokens = first;
    for (int32_t list = firstList; list < NumLists(); ++list) {
        const List moved = {numTokens, static_cast<uint32_t>(numLinks)};
        for (size_t i = LinksBegin(list), end = LinksBegin(list + 1); i < end; ++i) {
            TokenLink link = mLinks[i];
            if (ExtraCost(link) != kInfiniteCost && newId(link.step.from) != kNoToken) {
                link.step.from = newId(link.step.from);
                link.to = newId(link.to);
                mLinks[numLinks++] = link;
            }
        }
        for (TokenId token = Begin(list), end = End(list); token < end; ++token) {
            if (mExtraCosts[token] != kInfiniteCost) {
                mTokens[numTokens] = mTokens[token];
                mTokens[numTokens].best.from = newId(mTokens[numTokens].best.from);
                mExtraCosts[numTokens++] = mExtraCosts[token];
            }
        }
        mLists[list] = moved;
    }
    mTokens.resize(numTokens);
    mExtraCosts.resize(numTokens);
    mLinks.resize(numLinks);
}

}  // namespace kaldi
