#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The settings of one graph build.
struct FstParams {
    // Grammar builds: after such a word the grammar may back off, so any other word can follow.
    bool tgtWordsAddBackoff = false;
    bool auxWordsAddBackoff = false;
    // Grammar builds: such a word is reached only where the grammar puts it, never by backing off.
    bool tgtWordsIsUsr = false;
    bool auxWordsIsUsr = false;
    // Such a word is also accepted with a pause between its syllables.
    bool tgtWordsInsertSilence = false;
    bool auxWordsInsertSilence = false;
    // Keyword builds: the grammar may back off after a solo command, or after an enrolled word.
    bool soloWordsAddBackoff = false;
    bool usrWordsAddBackoff = false;
    // What the facade puts into SlotInfo::perPrnWords. The maker does not read it.
    bool conv2Pinyin = false;
    // The phone window of the decision tree.
    int contextWidth = 3;
    int centralPosition = 1;
};

// How the words of one slot are taken in.
struct SlotInfo {
    std::string name;
    bool fuzzyMatching = false;  // Pieces of a word, cut by the white list, become words too.
    bool perPrnWords = false;    // Every pronunciation becomes a word of its own, written in pinyin.
};

// The UTF-8 words of a request, slot by slot.
using SlotWordList = std::vector<std::pair<SlotInfo, std::vector<std::string>>>;

// The slot of all words of a keyword build.
inline constexpr char kEnrollSlot[] = "<Enroll>";

}  // namespace DodazOreduz::Speech::Asr
