/*
 * Keeps the word table of a graph together with indexes that lead from words to pronunciations,
 * slots and request words, some of them in both directions. AddPronunciation is called once for
 * each way to say a word; the sets and the table absorb repeats, so the word keeps its id.
 */
#include "graph/vocabulary.h"

#include "graph/word_positions.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {

Vocabulary::Vocabulary() {
    // OpenFst reserves label 0 for epsilon, so this must be entered before any word.
    mWordTable.AddSymbol(GraphToken::kEpsilon, 0);
}

int Vocabulary::AssignWordId(const std::string& word, const std::string& slot) {
    const int id = static_cast<int>(mWordTable.AddSymbol(word));
    if (slot != GraphToken::kNoSlot) {
        mSlotWordIds[slot].insert(id);
        mWordIdSlots[id].insert(slot);
    }
    return id;
}

int Vocabulary::AddPronunciation(const std::string& word, const std::string& phones, const std::string& requestWord,
                                 const std::string& slot) {
    mWordPrns[word].insert(phones);
    // The reverse index brings homophones together: two words with the same marked phones end up
    // in one set.
    mPrnWords[phones].insert(word);
    mWordOrigins[word].insert(requestWord);
    WriteSlotDict(requestWord, slot);
    return AssignWordId(word, slot);
}

int Vocabulary::AddUnknownWord() {
    // Entered in mWordPrns alone; leaving mPrnWords out keeps it from being grouped with words of
    // the same sound.
    mWordPrns[GraphToken::kUnknownWord].insert(AddBies(GraphToken::kSpokenNoise));
    return AssignWordId(GraphToken::kUnknownWord, GraphToken::kNoSlot);
}

const WordIdSet& Vocabulary::IdsOfSlot(const std::string& slot) const {
    // Gives an unknown slot something to refer to without adding an entry to the map.
    static const WordIdSet kNone;
    const auto entry = mSlotWordIds.find(slot);
    return entry == mSlotWordIds.end() ? kNone : entry->second;
}

void Vocabulary::WriteSlotDict(const std::string& requestWord, const std::string& slot) {
    // A new request word starts with an empty string, so its first slot gets no leading space.
    // "NONE" is written here too, unlike in AssignWordId.
    std::string& slots = mWordSlots[requestWord];
    if (!Utils::Contains(slots, slot)) {
        slots += slots.empty() ? slot : " " + slot;
    }
}

}  // namespace DodazOreduz::Speech::Asr
