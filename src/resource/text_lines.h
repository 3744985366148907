#pragma once

#include <algorithm>
#include <string_view>

namespace DodazOreduz::Speech::Asr {

// The most lines that are read of one of a graph set's text files.
inline constexpr unsigned kMaxGraphSetLines = 50000;

// Removes from `text`, and returns, what stands before the next of the `separators`; the separator is dropped.
inline std::string_view TakeField(std::string_view& text, std::string_view separators) {
    const std::string_view field = text.substr(0, text.find_first_of(separators));
    text.remove_prefix(std::min(field.size() + 1, text.size()));
    return field;
}

inline std::string_view TakeLine(std::string_view& text) {
    return TakeField(text, "\n");
}

}  // namespace DodazOreduz::Speech::Asr
