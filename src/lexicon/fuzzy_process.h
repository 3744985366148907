#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace DodazOreduz::Speech::Utils {

enum class SubWordType {
    kDigits = 0,
    kLetters = 1,
    kChinese = 2,
    kWhiteWord = 3,
    kCombined = 4,  // adjacent white words, or a white word and the Chinese run after it
    kUnsplit = 5,   // a piece outside the white list; never part of a result
    kOther = 6,
};

struct SubWord {
    std::u16string text;
    SubWordType type;

    bool operator==(const SubWord& other) const { return text == other.text && type == other.type; }
};

using SubWords = std::vector<SubWord>;

struct ChineseSyllable {
    std::string initial;  // may be empty
    std::string final;
    char tone = '0';
};

class TrieUtils;

// Cuts a user's words into the pieces that can be given pronunciations. One thread at a time.
class FuzzyProcess {
public:
    // Makes the dictionary reader that it owns; when memory runs out it logs that and works without it.
    FuzzyProcess();
    virtual ~FuzzyProcess() = default;

    // Adds the lines of a file to the white list: the words that stay whole.
    bool ReadWhiteListDict(const std::string& path);

    // Splits a UTF-8 word into its white words, the runs between them and their combinations. Runs of one character
    // are dropped. Leaves `subWords` as it was if the white list is empty or the word has fewer than two bytes.
    void SplitByWhiteListCase(const std::string& word, SubWords& subWords) const;

    // Splits a text into runs of digits, letters, Chinese and other characters, with full-width forms made ASCII.
    // Leaves `subWords` as it was if the text is empty.
    static void SplitIntoSubWords(const std::u16string& text, SubWords& subWords);

    // The type of each code unit: kDigits, kLetters, kChinese or kOther.
    static std::vector<SubWordType> GetWordType(const std::u16string& text);

    // Removes the entries of type kOther.
    static void RemoveNonUseWordsCase(SubWords& subWords);

    // Removes single digits, letters and Chinese characters.
    static void RemoveOneWordCase(SubWords& subWords);

    // Cuts upper-case pinyin without tones into syllables. After a failure those found so far remain.
    static bool AnalysisChnSyllable(const std::string& pinyin, std::vector<ChineseSyllable>& syllables);

    // Gives tone 1 to each vowel that has no digit: "HH AH L OW" becomes "HH AH1 L OW1".
    static std::string MapEngVowelToChn(const std::string& phones);

    // There is no model for English words outside the dictionary: the first only checks the path, the second adds
    // nothing.
    bool LoadEngG2pModelWfst(const std::string& path);
    void GetEngOovPron(const std::string& word, std::set<std::string>& prons) const;

private:
    void Init();
    std::string FindWhiteWord(const std::string& word, size_t start) const;

    std::unordered_set<std::string> mWhiteList;
    // Its own, never opened: no operation here looks a word up. The graph maker opens the reader it consults.
    std::shared_ptr<TrieUtils> mTrie;
};

}  // namespace DodazOreduz::Speech::Utils
