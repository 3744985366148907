#pragma once

#include <fst/symbol-table.h>

#include <map>
#include <set>
#include <string>

#include "graph/word_roles.h"

namespace DodazOreduz::Speech::Asr {

// The words of a graph, with their ids, pronunciations and slots. It only grows. All text is UTF-8.
//
// A word is spelt as in "words.txt". A request word is what the host or the grammar wrote, and may give several words.
class Vocabulary {
public:
    using StringSets = std::map<std::string, std::set<std::string>>;

    // Holds "<eps>", with the id 0.
    Vocabulary();

    // The word's id; a new word gets the next one. The slot "NONE" is not recorded.
    int AssignWordId(const std::string& word, const std::string& slot);

    // Enters one pronunciation, whose phones carry their marks, and returns the word's id.
    int AddPronunciation(const std::string& word, const std::string& phones, const std::string& requestWord,
                         const std::string& slot);

    // Enters "<UNK>", which sounds like spoken noise, has no slot and is nobody's homophone.
    int AddUnknownWord();

    // -1 for a word that is not there.
    int Id(const std::string& word) const { return static_cast<int>(mWordTable.Find(word)); }
    // Ids run from 0 to one less than this.
    int Size() const { return static_cast<int>(mWordTable.NumSymbols()); }
    const WordIdSet& IdsOfSlot(const std::string& slot) const;

    const fst::SymbolTable& WordTable() const { return mWordTable; }
    const std::map<std::string, WordIdSet>& SlotWordIds() const { return mSlotWordIds; }
    const std::map<int, std::set<std::string>>& WordIdSlots() const { return mWordIdSlots; }
    const StringSets& WordPrns() const { return mWordPrns; }
    const StringSets& PrnWords() const { return mPrnWords; }
    const StringSets& WordOrigins() const { return mWordOrigins; }
    const std::map<std::string, std::string>& WordSlots() const { return mWordSlots; }

private:
    void WriteSlotDict(const std::string& requestWord, const std::string& slot);

    fst::SymbolTable mWordTable;
    std::map<std::string, WordIdSet> mSlotWordIds;
    std::map<int, std::set<std::string>> mWordIdSlots;
    StringSets mWordPrns;                           // Word to pronunciations.
    StringSets mPrnWords;                           // Pronunciation to words.
    StringSets mWordOrigins;                        // Word to request words.
    std::map<std::string, std::string> mWordSlots;  // Request word to its slots, separated by spaces.
};

}  // namespace DodazOreduz::Speech::Asr
