#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/byte_reader.h"

// What the blocks of the DSP resource are written with. Everything is little-endian.
namespace DodazOreduz::Asr {

inline constexpr std::string_view kEndMarker = "<QV>";

// Appends each value as a `Word`.
template <typename Word, typename... Values>
void Put(std::string& bytes, Values... values) {
    (Speech::Utils::AppendBytes(bytes, static_cast<Word>(values)), ...);
}

// Appends the values, each in its own width.
template <typename Range>
void PutAll(std::string& bytes, const Range& values) {
    for (const auto value : values) {
        Speech::Utils::AppendBytes(bytes, value);
    }
}

inline void PutZeros(std::string& bytes, size_t count) {
    bytes.append(count, '\0');
}

// The bytes that `size` lacks of a multiple of 8.
inline size_t FillFor(size_t size) {
    constexpr size_t kAlignment = 8;
    return (kAlignment - size % kAlignment) % kAlignment;
}

}  // namespace DodazOreduz::Asr
