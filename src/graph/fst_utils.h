#pragma once

#include <string>
#include <string_view>
#include <type_traits>

// Small helpers that the steps of a graph build share.
namespace DodazOreduz::Speech::Asr::FstUtils {

inline constexpr char kSilPhone[] = "SIL";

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

// Empty if the text cannot be converted.
std::string ToUtf8(const std::u16string& text);
std::u16string ToUtf16(const std::string& text);

// True if `path` exists or could be made, as a folder for its owner alone. Makes only the last component.
bool EnsurePrivateDir(const std::string& path);

// True if `copy` exists or could be made by decrypting `source`. Its folder is made as a private one.
bool EnsureDecryptedCopy(const std::string& source, const std::string& copy);

}  // namespace DodazOreduz::Speech::Asr::FstUtils
