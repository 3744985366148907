#pragma once

#include <set>

// What the words of a build are for, by their ids.
namespace DodazOreduz::Speech::Asr {

using WordIdSet = std::set<int>;

// A grammar build. A word that fills slots of both kinds is in both sets.
struct SlotWordRoles {
    WordIdSet tgtWordIds;  // What the host wants to hear of.
    WordIdSet auxWordIds;  // What may be said around it.
};

// A keyword build. A word may have several roles.
struct KeywordRoles {
    WordIdSet prefixIds;
    WordIdSet suffixIds;
    WordIdSet soloIds;
    WordIdSet otherIds;    // The enrolled words that have none of those three roles.
    WordIdSet tgtWordIds;  // The enrolled words and the target commands.
    int numTgtWords = 0;   // The enrolled and the solo words, which have the first ids.
};

}  // namespace DodazOreduz::Speech::Asr
