#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The words that compete with the wake word in a keyword graph. The lists are in file order, without repeats.
struct InstructionDict {
    std::vector<std::string> prefixCmdWords;         // "PRE": may come before an enrolled word.
    std::vector<std::string> suffixCmdWords;         // "SFX": may follow one.
    std::vector<std::string> soloCmdWords;           // "CMD...": a sentence by itself.
    std::unordered_set<std::string> targetCmdWords;  // "CMD.TGT": a command that is reported like a wake word.
};

// Reads up to 25,000 lines of a word, tabs and a tag. With `dropContaining`, a command that holds the last of the
// enrolled words is no solo word. False if the file cannot be opened.
bool LoadInstructionDict(const std::string& path, const std::vector<std::string>& enrolledWords, bool dropContaining,
                         InstructionDict& dict);

}  // namespace DodazOreduz::Speech::Asr
