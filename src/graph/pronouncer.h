#pragma once

#include <set>
#include <string>
#include <vector>

#include "dodaz_asr/scene.h"
#include "graph/pinyin_tables.h"
#include "graph/word_positions.h"
#include "lexicon/fuzzy_process.h"
#include "lexicon/trie_utils.h"

namespace DodazOreduz::Speech::Asr {

// Finds the ways to say runs of Chinese characters, digits and letters. Where the alternatives of a run multiply,
// fewer than 200 of them are taken. It is a view of the maker's dictionaries, which must outlive it.
class Pronouncer {
public:
    struct Options {
        int languageType = kLanguageChinese;  // Only Chinese reads letters as pinyin; English gives vowels no tone.
        bool insertSil = false;               // Adds variants with silence between the syllables.
    };

    Pronouncer(const Utils::TrieUtils& trie, const Utils::FuzzyProcess& fuzzy, const PinyinTables& pinyin,
               Options options)
        : mTrie(trie), mFuzzy(fuzzy), mPinyin(pinyin), mOptions(options) {}

    // Appends one position for each sub-word; adjacent Chinese sub-words share one.
    // False if some letters cannot be said. Chinese that cannot gives a position without candidates.
    bool GetWordSp(const Utils::SubWords& subWords, std::vector<WordPosition>& positions) const;

    // The most phones of any character-by-character reading; 0 if a character is unknown.
    unsigned GetMaxPhoneNum(const std::u16string& text) const;

private:
    using Strings = std::vector<std::string>;

    // One entry per character in each list.
    struct ChnReading {
        Strings phones;
        Strings pinyin;
    };

    WordPosition GetChnWordPronunciation(const std::u16string& text) const;
    std::vector<ChnReading> GetChnDictPhonemes(const std::u16string& text) const;
    std::vector<ChnReading> GenChnOovPhonemes(const std::u16string& text) const;

    WordPosition GetDigitPronunciation(const std::u16string& digits) const;
    Strings GetEngDigitPronunciation(const std::string& digits) const;

    Strings GetAlphabetWordPronunciation(const std::string& letters) const;
    std::set<std::string> GetAbbreviationPronunciation(const std::string& letters) const;
    Strings GetPinyinWordPronunciation(const std::string& letters) const;
    std::set<std::string> GetWordPrns(const std::string& letters, bool allCapitals) const;
    void InsertSilForEng(const std::string& prn, std::set<std::string>& prns) const;

    const Utils::TrieUtils& mTrie;
    const Utils::FuzzyProcess& mFuzzy;
    const PinyinTables& mPinyin;
    const Options mOptions;
};

}  // namespace DodazOreduz::Speech::Asr
