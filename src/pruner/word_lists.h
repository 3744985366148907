#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The words of a keyword graph and their pronunciations, from and to the texts that hold them.
namespace DodazOreduz::Asr {

using Words = std::vector<std::string>;

// Pronunciations by word.
using WordMap = std::map<std::string, std::string>;

// The array `key` in the object of `phrase`. Nothing unless it is there and has 1 to 9,999 entries.
std::optional<Words> GetConfWords(const std::string& json, const std::string& phrase, const std::string& key);

// The lines that are not empty. Nothing if the list is too long.
std::optional<Words> ParseWordList(const std::string& text);

// The graph maker's instruction dictionary.
std::string FormatCmdList(const Words& targets, const Words& soloWords, const Words& bgWords);

// The dictionary lines of words with pinyin as the host writes it, "你(ni3)^好(hao3)". A malformed part is left out,
// and if it is the last, so is the word.
std::vector<std::string> GetWordsForChnDict(const WordMap& pinyins);

// The phones' names without their position marks, separated by spaces. Nothing if an id has no name.
std::optional<std::string> SpellPhones(const std::vector<int32_t>& ids, const std::vector<std::string>& id2Phone);

}  // namespace DodazOreduz::Asr
