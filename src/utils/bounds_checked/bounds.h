#pragma once

#include <cstddef>
#include <cstdint>

namespace DodazOreduz::Speech::Utils {

// The most characters that a buffer of the bounds-checked functions may have.
template <typename Char>
inline constexpr size_t kMaxChars = INT32_MAX / sizeof(Char);

template <typename Char>
constexpr bool IsValidSize(size_t size) {
    return size >= 1 && size <= kMaxChars<Char>;
}

// The length of a string, looking at no more than `limit` characters.
template <typename Char>
size_t BoundedLength(const Char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != 0) {
        ++length;
    }
    return length;
}

template <typename Char>
bool Overlap(const Char* a, size_t aCount, const Char* b, size_t bCount) {
    const auto aStart = reinterpret_cast<uintptr_t>(a);
    const auto bStart = reinterpret_cast<uintptr_t>(b);
    return aStart < bStart + bCount * sizeof(Char) && bStart < aStart + aCount * sizeof(Char);
}

}  // namespace DodazOreduz::Speech::Utils
