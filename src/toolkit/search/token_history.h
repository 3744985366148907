#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/memory/reserved_array.h"
#include "toolkit/search/lattice.h"

namespace kaldi {

// A position in a TokenHistory. Pruning and dropping frames renumber the tokens.
using TokenId = int32_t;
inline constexpr TokenId kNoToken = -1;

// One way into a token.
struct TokenStep {
    TokenId from = kNoToken;
    int32_t arc = 0;  // its number in the graph
    float acousticCost = 0;
    float cost = 0;  // of the whole path, less an offset that all tokens of a list share
};

// A state of the graph after some number of frames, and the best way there.
struct Token {
    StateId state;
    TokenStep best;
};

struct TokenLink {
    TokenId to;
    TokenStep step;
};

// What a search remembers. List 0 holds the tokens before the first frame, list t those after t frames.
//
// All lists lie in one array, oldest first, so adding a token allocates nothing. Pruning closes the gaps, and goes back
// only as far as it changes anything. A search that runs for minutes without a reset keeps a token for each frame or
// so: the arrays grow in place, and give their pages back when the history is cleared or rested.
class TokenHistory {
public:
    // With `keepLinks` the search records all ways into a token, and those within `latticeBeam` of a best path stay.
    // Without, only the best paths to the newest tokens do.
    TokenHistory(bool keepLinks, float latticeBeam);

    void ClearActiveTokens();
    void StartList();

    // Both add to the newest list. They fill the record where it lies, as copying one just written stalls the
    // processor.
    void AddToken(StateId state, TokenStep step) { mTokens.emplace_back() = {state, step}; }
    void AddLink(TokenId to, TokenStep step) { mLinks.emplace_back() = {to, step}; }

    int32_t NumLists() const { return static_cast<int32_t>(mLists.size()); }
    TokenId NumTokens() const { return static_cast<TokenId>(mTokens.size()); }
    TokenId Begin(int32_t list) const { return list < NumLists() ? mLists[list].firstToken : NumTokens(); }
    TokenId End(int32_t list) const { return Begin(list + 1); }
    TokenId NewestBegin() const { return mLists.back().firstToken; }

    Token& operator[](TokenId token) { return mTokens[token]; }
    const Token& operator[](TokenId token) const { return mTokens[token]; }

    // All ways into all tokens.
    std::vector<TokenLink> Links() const;

    struct PruneResult {
        TokenId firstRenumbered;
        bool metEmptyList;
    };

    // Keeps the newest list and list 0 whole. Extra costs that move by at most `delta` count as settled.
    PruneResult PruneActiveTokens(float delta);

    // Prunes all lists. Ending in a token of the newest list costs this much more than the best ending.
    PruneResult PruneForwardLinksFinal(const std::vector<float>& extraCosts);

    // Drops lists 1 to `count`, which must not include the newest. List 0 keeps one token, which leads nowhere,
    // and paths begin in the new list 1.
    void RestActiveTokens(int32_t count);

private:
    // One for every frame of a search. Links are counted in 32 bits, as tokens are; a search holds far fewer.
    struct List {
        TokenId firstToken;
        uint32_t firstLink;
    };

    size_t LinksBegin(int32_t list) const { return list < NumLists() ? mLists[list].firstLink : mLinks.size(); }
    float ExtraCost(const TokenLink& link) const;

    PruneResult PruneBack(int32_t oldestList, float delta);
    bool UpdateExtraCosts(int32_t list, float delta);
    void FollowLinks(int32_t toList, int32_t fromList);
    void FollowBestSteps(int32_t toList, int32_t fromList);
    void Compact(int32_t firstList);

    bool mKeepLinks;
    float mLatticeBeam;
    ReservedArray<List> mLists;
    ReservedArray<Token> mTokens;
    ReservedArray<TokenLink> mLinks;  // by the list that they enter

    // For each token, how much worse the best path through it is than the best one to the same newest token.
    // Infinite marks it for removal.
    ReservedArray<float> mExtraCosts;
    int32_t mNumPrunedLists = 0;

    std::vector<float> mOldExtraCosts;
    ReservedArray<TokenId> mNewIds;
};

}  // namespace kaldi
