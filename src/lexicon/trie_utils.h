#pragma once

#include <memory>
#include <string>
#include <vector>

namespace DodazOreduz::Speech::Utils {

class PronDictionary;

// Reads one Chinese and one English pronunciation dictionary, each a trie file and a heap file.
// Words are UTF-8 or UTF-16. An absent word, a damaged record or a closed dictionary gives an empty result.
// Look-ups may run side by side, but not beside an open or a close.
class TrieUtils {
public:
    // One list per reading of a word, with one entry per character.
    using Readings = std::vector<std::vector<std::string>>;

    TrieUtils();
    ~TrieUtils();

    // Opening replaces what was open. Closing always succeeds.
    bool TrieChnOpen(const std::string& triePath, const std::string& heapPath);
    bool TrieEngOpen(const std::string& triePath, const std::string& heapPath);
    bool TrieChnClose();
    bool TrieEngClose();

    // For one character: the pinyin syllable (Py) or the phone string (Ph) of each of its readings. The text is taken
    // as far as its first zero byte.
    std::vector<std::string> TrieChnWordPySearch(const std::string& word) const;
    std::vector<std::string> TrieChnWordPySearch(const std::u16string& word) const;
    std::vector<std::string> TrieChnWordPhSearch(const std::string& word) const;
    std::vector<std::string> TrieChnWordPhSearch(const std::u16string& word) const;

    // The same for a whole word, grouped by reading.
    Readings TrieChnWordsPySearch(const std::string& word) const;
    Readings TrieChnWordsPySearch(const std::u16string& word) const;
    Readings TrieChnWordsPhSearch(const std::string& word) const;
    Readings TrieChnWordsPhSearch(const std::u16string& word) const;

    bool TrieChnWordsExist(const std::string& word) const;
    bool TrieChnWordsExist(const std::u16string& word) const;

    // The phone string of each pronunciation.
    std::vector<std::string> TrieEngWordPhSearch(const std::string& word) const;
    std::vector<std::string> TrieEngWordPhSearch(const std::u16string& word) const;

    bool TrieEngWordExist(const std::string& word) const;
    bool TrieEngWordExist(const std::u16string& word) const;

    // One piece per code unit; nothing if `words` holds an unpaired surrogate.
    static std::vector<std::u16string> SplitWordsToWord(const std::u16string& words);

private:
    std::unique_ptr<PronDictionary> mChn;  // null while closed
    std::unique_ptr<PronDictionary> mEng;
};

}  // namespace DodazOreduz::Speech::Utils
