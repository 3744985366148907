#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lines, fields and numbers of the pruner's text inputs. Nothing here depends on the locale.
namespace DodazOreduz::Asr {

// The most lines of a word list, a word table or a graph text.
inline constexpr size_t kMaxTextLines = 100000;

// Nothing if there are more than `maxLines`.
std::optional<std::vector<std::string>> LinesOf(const std::string& text, size_t maxLines = kMaxTextLines);

// All pieces between the separators, the empty ones too.
std::vector<std::string> FieldsOf(std::string line, const std::string& separator);

// Removes from `text` the decimal number that it starts with, and the blanks before it.
std::optional<double> TakeNumber(std::string_view& text);

// The number that the text starts with, or 0. An integer saturates.
float ToFloat(std::string_view text);
int32_t ToInt(std::string_view text);

}  // namespace DodazOreduz::Asr
