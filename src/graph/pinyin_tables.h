#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "lexicon/fuzzy_process.h"

namespace DodazOreduz::Speech::Asr {

// What it takes to read pinyin that is written in Latin letters. Of each file the first 512 lines count.
class PinyinTables {
public:
    // "pinyin.dict": the toned syllables that exist, one a line, such as "ZHONG1".
    bool ReadPinyinDict(const std::string& path);

    // "pinyin2cmu": on each line an initial or a final and its phones. A unit keeps its first line.
    bool ReadPy2phDict(const std::string& path);

    // The syllable's phones in each tone that it has. The phones of its final carry the tone.
    std::vector<std::string> OutPutSyllables(const Utils::ChineseSyllable& syllable) const;

private:
    void AddPy2phLine(const std::string& line);
    std::vector<std::string> PhonesOf(const std::string& unit) const;

    std::unordered_set<std::string> mPinyinSet;
    std::map<std::string, std::vector<std::string>> mPy2phMap;
};

}  // namespace DodazOreduz::Speech::Asr
