#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "dodaz_asr/bounds_checked.h"
#include "utils/bounds_checked/bounds.h"

namespace {

using namespace DodazOreduz::Speech::Utils;

// The most characters to take from the source; empty for the functions that take it all.
using Count = std::optional<size_t>;

template <typename Char>
int Reset(Char* dest, int code) {
    dest[0] = 0;
    return code;
}

template <typename Char>
int CheckArguments(Char* dest, size_t destMax, const Char* src, Count count) {
    if (!IsValidSize<Char>(destMax)) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    if (src == nullptr) {
        return Reset(dest, EINVAL_CLEARED);
    }
    return count.value_or(0) > kMaxChars<Char> ? Reset(dest, ERANGE_CLEARED) : 0;
}

template <typename Char>
int Copy(Char* dest, size_t destMax, const Char* src, Count count) {
    if (const int error = CheckArguments(dest, destMax, src, count)) {
        return error;
    }
    if (count == size_t{0}) {
        return Reset(dest, 0);
    }
    const size_t length = BoundedLength(src, std::min(count.value_or(destMax), destMax));
    if (length == destMax) {
        return Reset(dest, ERANGE_CLEARED);
    }
    if (dest == src) {
        // A narrow string copied onto itself is cut at the count; a wide one is not.
        if constexpr (std::is_same_v<Char, char>) {
            dest[length] = 0;
        }
        return 0;
    }
    if (Overlap<Char>(dest, length + 1, src, length + 1)) {
        return Reset(dest, EOVERLAP_CLEARED);
    }
    *std::copy_n(src, length, dest) = 0;
    return 0;
}

template <typename Char>
int Append(Char* dest, size_t destMax, const Char* src, Count count) {
    if (const int error = CheckArguments(dest, destMax, src, count)) {
        return error;
    }
    const size_t destLength = BoundedLength(dest, destMax);
    const size_t srcLength = BoundedLength(src, count.value_or(destMax - destLength));
    const bool terminated = destLength < destMax;
    if (dest != src && Overlap<Char>(dest, destLength + srcLength + 1, src, srcLength + 1)) {
        const bool sourceLiesBehind = std::less_equal<const Char*>()(dest + destLength, src);
        return Reset(dest, !terminated && sourceLiesBehind ? EINVAL_CLEARED : EOVERLAP_CLEARED);
    }
    if (dest == src || destLength + srcLength >= destMax) {
        return Reset(dest, terminated ? ERANGE_CLEARED : EINVAL_CLEARED);
    }
    *std::copy_n(src, srcLength, dest + destLength) = 0;
    return 0;
}

template <typename Char>
Char* NextToken(Char* text, const Char* delimiters, Char** context) {
    if (delimiters == nullptr || context == nullptr || (text == nullptr && *context == nullptr)) {
        return nullptr;
    }
    const std::basic_string_view<Char> set = delimiters;
    const auto isDelimiter = [set](Char c) { return set.find(c) != set.npos; };

    Char* start = text != nullptr ? text : *context;
    while (isDelimiter(*start)) {
        ++start;
    }
    Char* end = start;
    while (*end != 0 && !isDelimiter(*end)) {
        ++end;
    }
    if (*end != 0) {
        *end++ = 0;
    }
    *context = end;
    return start == end ? nullptr : start;
}

}  // namespace

int strcpy_s(char* dest, size_t destMax, const char* src) {
    return Copy(dest, destMax, src, std::nullopt);
}

int strncpy_s(char* dest, size_t destMax, const char* src, size_t count) {
    return Copy(dest, destMax, src, count);
}

int strcat_s(char* dest, size_t destMax, const char* src) {
    return Append(dest, destMax, src, std::nullopt);
}

int strncat_s(char* dest, size_t destMax, const char* src, size_t count) {
    return Append(dest, destMax, src, count);
}

int wcscpy_s(wchar_t* dest, size_t destMax, const wchar_t* src) {
    return Copy(dest, destMax, src, std::nullopt);
}

int wcsncpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count) {
    return Copy(dest, destMax, src, count);
}

int wcscat_s(wchar_t* dest, size_t destMax, const wchar_t* src) {
    return Append(dest, destMax, src, std::nullopt);
}

int wcsncat_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count) {
    return Append(dest, destMax, src, count);
}

char* strtok_s(char* text, const char* delimiters, char** context) {
    return NextToken(text, delimiters, context);
}

wchar_t* wcstok_s(wchar_t* text, const wchar_t* delimiters, wchar_t** context) {
    return NextToken(text, delimiters, context);
}

char* gets_s(char* dest, size_t destMax) {
    if (dest == nullptr || !IsValidSize<char>(destMax) || fgets(dest, static_cast<int>(destMax), stdin) == nullptr) {
        return nullptr;
    }
    for (size_t length = std::strlen(dest); length > 0 && (dest[length - 1] == '\r' || dest[length - 1] == '\n');) {
        dest[--length] = '\0';
    }
    return dest;
}
