#pragma once

#include <json/forwards.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace DodazOreduz::Speech::Utils {

class StringUtil {
public:
    // Replaces `pieces` by the non-empty pieces between the delimiters. The delimiter must not be empty.
    static void Split(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces);

    // All pieces, the empty ones too. Leaves one more delimiter at the end of `text`.
    static std::vector<std::string> StringSplit(std::string& text, const std::string& delimiter);

    // Removes the white space at both ends.
    static void Trim(std::string& text);

    // Removes all white space and the common ASCII punctuation, wherever it stands.
    static void TrimSpecialChars(std::string& text);

    // Splits at the first "=" and trims both sides. False unless both hold something.
    static bool SplitLineToPair(const std::string& line, std::string& key, std::string& value);

    // Accepts a decimal number that fits, with white space before it but nothing after it.
    static bool StringToInt(const std::string& text, int& value);

    // The number at the start of the text, or 0: atof, but with a decimal point whatever the host's locale.
    static float LeadingFloat(const std::string& text);

    // `precision` digits after a point, whatever the host's locale; empty if that takes 100 characters or more.
    static std::string Float2String(float value, int precision);

    // Every JSON text and file is parsed by these. Comments are allowed; the root need not be an object.
    static bool ParseJsonStr(const std::string& text, Json::Value& value);
    static bool ParseJsonFile(const std::string& path, Json::Value& value);
};

inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Strings or integers, with `separator` between them.
template <typename Range>
std::string Join(const Range& items, std::string_view separator) {
    std::string text;
    std::string_view pending;
    for (const auto& item : items) {
        text += pending;
        pending = separator;
        if constexpr (std::is_integral_v<std::decay_t<decltype(item)>>) {
            text += std::to_string(item);
        } else {
            text += item;
        }
    }
    return text;
}

// These change ASCII letters only.
std::string ToLower(std::string text);
std::string ToUpper(std::string text);

}  // namespace DodazOreduz::Speech::Utils
