/*
 * Splits text with the shared line and field helpers and parses numbers with std::from_chars,
 * after AtNumber has cleared the way. TakeNumber moves its view past the number, so a caller can
 * go on from there; ToFloat and ToInt leave the caller's view alone.
 */
#include "pruner/text_input.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

#include "lexicon/text_lines.h"

namespace DodazOreduz::Asr {
namespace {

// Skips what C's conversions accept before a number and from_chars does not.
std::string_view AtNumber(std::string_view text) {
    // A blank text makes the search return npos, which the minimum turns into the full length.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\r"), text.size()));
    return text.substr(!text.empty() && text.front() == '+' ? 1 : 0);
}

}  // namespace

std::optional<std::vector<std::string>> LinesOf(const std::string& text, size_t maxLines) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    if (!Speech::Utils::ForEachLine(in, maxLines, [&](const std::string& line) { lines.push_back(line); })) {
        return std::nullopt;
    }
    return lines;
}

std::vector<std::string> FieldsOf(std::string line, const std::string& separator) {
    return Speech::Utils::StringUtil::StringSplit(line, separator);
}

std::optional<double> TakeNumber(std::string_view& text) {
    const std::string_view digits = AtNumber(text);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An overflow such as "1e999" counts as no number too. `text` is still unchanged here, blanks
    // included.
    if (error != std::errc()) {
        return std::nullopt;
    }
    // " 0.5 0.25" leaves " 0.25".
    text = digits.substr(end - digits.data());
    return value;
}

float ToFloat(std::string_view text) {
    return static_cast<float>(TakeNumber(text).value_or(0));
}

int32_t ToInt(std::string_view text) {
    using Limits = std::numeric_limits<int32_t>;
    text = AtNumber(text);
    int32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
        // On overflow `value` is not written, so the sign picks the bound: "3000000000" gives
        // 2147483647.
        return text.front() == '-' ? Limits::min() : Limits::max();
    }
    return value;
}

}  // namespace DodazOreduz::Asr
