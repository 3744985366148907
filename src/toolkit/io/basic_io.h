#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/io/types.h"

// The items that Kaldi's files are made of, in their binary and their text form. Text does not depend on the locale.
// Every reader raises a toolkit error (error.h) on a malformed or missing item, every writer on a failed stream.
namespace kaldi {

// A token is a word followed by a space, in both forms.
void WriteToken(std::ostream& os, bool binary, std::string_view token);
void ReadToken(std::istream& is, bool binary, std::string* token);
void ExpectToken(std::istream& is, bool binary, std::string_view token);

// Reads the token that opens a record, "<Name>", and gives the name. Any other token is given as it is.
std::string ReadTypeName(std::istream& is, bool binary);

// The error of ExpectToken, for a caller that has read the token itself.
[[noreturn]] void FailOnToken(std::string_view expected, std::string_view found);

// The next character, or EOF, without consuming it. In text, white space is skipped first.
int Peek(std::istream& is, bool binary);

// Like Peek, but looks past an opening '<': 'T' for "<TransitionModel>".
int PeekToken(std::istream& is, bool binary);

// T is bool, int32, uint32, float or double. A real may be read from either width.
template <typename T>
void WriteBasicType(std::ostream& os, bool binary, T value);
template <typename T>
void ReadBasicType(std::istream& is, bool binary, T* value);

template <typename T>
T ReadBasicType(std::istream& is, bool binary) {
    T value{};
    ReadBasicType(is, binary, &value);
    return value;
}

void WriteIntegerVector(std::ostream& os, bool binary, const std::vector<int32>& values);
void ReadIntegerVector(std::istream& is, bool binary, std::vector<int32>* values);

// Reads the int32 number of the items that follow; one that is negative or above the bytes left is an error.
int32 ReadCount(std::istream& is, bool binary);

// Whether `count` items of `itemSize` bytes are left to read. Ask before allocating a size that came from a file.
// The stream must be seekable or have all its bytes in its buffer.
bool StreamHolds(std::istream& is, int64 count, int64 itemSize);

// Ends a line of the text form; the binary form has none.
void WriteLineEnd(std::ostream& os, bool binary);

// The next word of a text form, which ends at white space, ']' or ';'. Empty if there is none.
std::string ReadWord(std::istream& is);

// The number that the whole of `text` spells. T is int32, uint32, float or double.
template <typename T>
std::optional<T> ParseNumber(std::string_view text);

}  // namespace kaldi
