/*
 * Sorts the lines of a tagged word list into the competing words of a keyword graph.
 * LoadInstructionDict splits each line, AddInstruction picks the lists by tag, and RemoveRepeats
 * runs after the whole read. Words are added to what `dict` already holds, and a file that cannot
 * be opened leaves it untouched.
 */
#include "graph/instruction_dict.h"

#include <fstream>
#include <utility>

#include "lexicon/text_lines.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstMaker";
constexpr size_t kMaxLines = 25000;

bool IsContainedWord(const std::vector<std::string>& enrolledWords, const std::string& word) {
    // back() needs a non-empty list, hence the first test. Earlier enrolled words are not
    // compared.
    return !enrolledWords.empty() && Utils::Contains(word, enrolledWords.back());
}

void AddInstruction(const std::string& word, const std::string& tag, bool contained, InstructionDict& dict) {
    if (tag == GraphToken::kPrefix) {
        dict.prefixCmdWords.push_back(word);
    } else if (tag == GraphToken::kSuffix) {
        dict.suffixCmdWords.push_back(word);
    } else if (Utils::StartsWith(tag, GraphToken::kCommand) && !contained) {
        dict.soloCmdWords.push_back(word);
    }
    // Stands apart from the chain above, so a target command can be a solo word as well, and one
    // that `contained` keeps out of the solo list is still a target.
    if (tag == GraphToken::kTargetCommand) {
        dict.targetCmdWords.insert(word);
    }
}

void RemoveRepeats(std::vector<std::string>& words) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> firsts;
    for (std::string& word : words) {
        // insert() copies the word before it is moved, so `seen` stays intact. The first
        // occurrence keeps its place: b a b becomes b a.
        if (seen.insert(word).second) {
            firsts.push_back(std::move(word));
        }
    }
    words = std::move(firsts);
}

}  // namespace

bool LoadInstructionDict(const std::string& path, const std::vector<std::string>& enrolledWords, bool dropContaining,
                         InstructionDict& dict) {
    std::ifstream file(path);
    if (!file) {
        ASR_LOGE("fail to open ins dict");
        return false;
    }
    int lineNumber = 0;
    const bool whole = Utils::ForEachLine(file, kMaxLines, [&](const std::string& line) {
        // Skipped lines count too, so the warning gives the true place in the file, from 1.
        ++lineNumber;
        const std::vector<std::string> fields = Utils::Pieces(Utils::Trimmed(line), "\t");
        if (fields.size() == 2) {
            const std::string word = Utils::Trimmed(fields[0]);
            AddInstruction(word, Utils::Trimmed(fields[1]), dropContaining && IsContainedWord(enrolledWords, word),
                           dict);
        } else if (!fields.empty()) {
            // NOLINTNEXTLINE(bugprone-lambda-function-name): the line number places it.
            ASR_LOGW("unexpected instruction line:%{public}d", lineNumber);
        }
    });
    // Too long a file is no failure: the lines read up to the limit stay in use.
    if (!whole) {
        ASR_LOGI("ins dict lines exceed max");
    }
    RemoveRepeats(dict.prefixCmdWords);
    RemoveRepeats(dict.suffixCmdWords);
    RemoveRepeats(dict.soloCmdWords);
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
