#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lexicon/heap_file.h"

namespace DodazOreduz::Speech::Utils {
class UtfConverter;
}

namespace DodazOreduz::Asr {

// The solo word of a phrase that has none configured. WriteChnG2pDict knows its reading.
inline constexpr char kFallbackSoloWord[] = "你跟进口龙";

// Builds a Chinese pronunciation dictionary for TrieUtils. One builder serves one build.
class ChnDictMaker {
public:
    // Makes the UTF converter object that it owns; when memory runs out it logs that and builds without it.
    ChnDictMaker();

    // Reads a word list (word, TAB, toned pinyin) and the table of the phones of initials and finals, and writes the
    // heap and the trie into `outDir`, under the names that WakeupConf gives.
    // Fails before writing anything if the phones of some reading do not lead back to its pinyin.
    bool BuildG2pDict(const std::string& g2pPath, const std::string& py2phPath, const std::string& outDir);

    // Writes a word list: `lines`, the fallback word's line if that is the only solo word, then `moreLines`.
    static void WriteChnG2pDict(std::ostream& out, const std::vector<std::string>& lines,
                                const std::vector<std::string>& soloWords, const std::vector<std::string>& moreLines);

private:
    // A line of the word list.
    struct Entry {
        std::string word;
        std::string pinyin;
        std::vector<std::string> syllables;
    };

    void Init();
    bool MakeG2pMap(const std::string& g2pPath, const std::string& py2phPath);
    static std::vector<Entry> ReadEntries(std::istream& wordList);
    static std::set<std::string> MakeSyllableSet(const std::vector<Entry>& entries);
    bool MakePy2phMap(const std::string& py2phPath);
    void MakeSyl2PhoneMap(const std::set<std::string>& inventory);
    bool MakeChn2phMap(const std::vector<Entry>& entries);
    bool VerifyPh2py(const Entry& entry) const;

    const std::vector<std::string>& PhonesOf(const std::string& unit) const;
    std::string UnitOf(const std::string& phones) const;

    // A unit is an initial or a final.
    std::map<std::string, std::vector<std::string>> mUnitPhones;
    std::map<std::string, std::string> mPhoneUnits;

    std::map<std::string, std::string> mPhoneStrings;  // by syllable

    // For each syllable of each reading, its pinyin and its phone string.
    std::map<std::string, Speech::Utils::HeapRecord> mWordReadings;

    // Owned for the builder's lifetime; the conversions it offers are static, so a builder without it loses nothing.
    std::shared_ptr<Speech::Utils::UtfConverter> mUtfConverter;
};

}  // namespace DodazOreduz::Asr
