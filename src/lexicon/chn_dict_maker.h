#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DodazOreduz::Asr {

// The solo word of a phrase that has none configured. WriteChnG2pDict knows its reading.
inline constexpr char kFallbackSoloWord[] = "你跟进口龙";

// Builds a Chinese pronunciation dictionary for TrieUtils. One builder serves one build.
class ChnDictMaker {
public:
    // Reads a word list (word, TAB, toned pinyin) and the table of the phones of initials and finals, and writes the
    // heap and the trie into `outDir`, under the names that WakeupConf gives.
    // Fails before writing anything if the phones of some reading do not lead back to its pinyin.
    bool BuildG2pDict(const std::string& g2pPath, const std::string& py2phPath, const std::string& outDir);

    // Writes a word list: `lines`, the fallback word's line if that is the only solo word, then `moreLines`.
    static void WriteChnG2pDict(std::ostream& out, const std::vector<std::string>& lines,
                                const std::vector<std::string>& soloWords, const std::vector<std::string>& moreLines);
};

}  // namespace DodazOreduz::Asr
