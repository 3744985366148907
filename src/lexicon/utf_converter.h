#pragma once

#include <string>

namespace DodazOreduz::Speech::Utils {

// Converts between UTF-8, which files hold, and UTF-16, in which words are classified and split.
// Independent of the locale; any thread may call it. A failed conversion is logged and leaves `dst` as it was.
class UtfConverter {
public:
    // `src` without overlong forms, surrogates and characters beyond U+FFFF.
    // Empty if `src` holds a byte that cannot start a character, or ends inside one.
    static std::string GetLegalUtf8Algorithm(const std::string& src);

    // Converts what GetLegalUtf8Algorithm keeps, so every character is one code unit. Fails if that is nothing.
    static bool Utf8ToUtf16(const std::string& src, std::u16string& dst);

    // Fails on an unpaired surrogate.
    static bool Utf16ToUtf8(const std::u16string& src, std::string& dst);
};

}  // namespace DodazOreduz::Speech::Utils
