#pragma once

#include <istream>
#include <string>
#include <vector>

#include "utils/string_util.h"

// Reading the word lists and tables of this folder.
namespace DodazOreduz::Speech::Utils {

// Calls take(std::string&) for each of the first `maxLines` lines. False if there are more.
template <typename Take>
bool ForEachLine(std::istream& in, size_t maxLines, Take take) {
    std::string line;
    for (size_t taken = 0; std::getline(in, line); ++taken) {
        if (taken == maxLines) {
            return false;
        }
        take(line);
    }
    return true;
}

// The non-empty pieces between the separators.
inline std::vector<std::string> Pieces(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    StringUtil::Split(text, separator, pieces);
    return pieces;
}

inline std::string Trimmed(std::string text) {
    StringUtil::Trim(text);
    return text;
}

}  // namespace DodazOreduz::Speech::Utils
