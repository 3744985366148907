/*
 * Encodes and decodes tokens, numbers and integer lists for the binary and the text form. Text
 * numbers pass from ReadWord to ParseNumber, while binary ones come from ReadBare behind a size
 * byte. Both paths take characters straight from the stream's buffer, which leaves the stream's
 * state flags alone, so the end shows as kEof and is turned into an error here. A failed read does
 * not put back what it took.
 */
#include "toolkit/io/basic_io.h"

#include <array>
#include <charconv>
#include <type_traits>

#include "toolkit/io/bit_cast.h"
#include "toolkit/io/error.h"

namespace kaldi {
namespace {

constexpr int kEof = std::istream::traits_type::eof();
// Bounds the memory that damaged input without white space can take. A token of 1024 characters
// still reads, while a longer one fails because no space follows the part taken.
constexpr size_t kMaxWordLength = 1024;
// Significant digits, not decimals: a third is written as 0.3333333. Text may therefore lose the
// last bits of a value.
constexpr int kRealDigits = 7;

// The range from tab to carriage return takes in newline, vertical tab and form feed. kEof is
// negative and so never counts as a space.
bool IsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int SkipSpace(std::istream& is) {
    if (!is) {
        return kEof;
    }
    int c = is.rdbuf()->sgetc();
    while (IsSpace(c)) {
        c = is.rdbuf()->snextc();
    }
    return c;
}

template <typename IsEnd>
std::string ReadUntil(std::istream& is, IsEnd isEnd) {
    std::string word;
    // snextc steps past the character just stored and looks at the one after it, so the end
    // character stays unread: from "12]" ReadWord gets "12" and leaves the bracket.
    for (int c = SkipSpace(is); c != kEof && !isEnd(c) && word.size() < kMaxWordLength; c = is.rdbuf()->snextc()) {
        word.push_back(static_cast<char>(c));
    }
    return word;
}

// Without its space a token may be the stump of a longer one.
bool TryReadToken(std::istream& is, std::string* token) {
    *token = ReadUntil(is, IsSpace);
    // Takes exactly one space, since the binary data behind it may begin with bytes that look like
    // white space.
    return !token->empty() && IsSpace(is.get());
}

// Where `token`, which has just been read or has run into the end of the stream, began.
int64 PositionOf(std::istream& is, const std::string& token) {
    // Asks the buffer, because tellg gives -1 once get() has failed at the end. A five-letter
    // stump that ends at byte 100 is reported at 95.
    const int64 end = is.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    return end < 0 ? end : end - static_cast<int64>(token.size());
}

void CheckWritten(const std::ostream& os) {
    if (os.fail()) {
        KALDI_ERROR("Write failure.");
    }
}

// The byte ahead of a binary number: its size, negated for an unsigned one.
template <typename T>
constexpr int kSizeByte = std::is_unsigned_v<T> ? 256 - sizeof(T) : sizeof(T);

template <typename T>
void WriteBare(std::ostream& os, const T* values, size_t count = 1) {
    os.write(reinterpret_cast<const char*>(values), count * sizeof(T));
}

template <typename T>
T ReadBare(std::istream& is) {
    // Byte by byte from the buffer, as a transition model holds tens of thousands of numbers and read() is slow.
    std::array<char, sizeof(T)> bytes;
    for (char& byte : bytes) {
        // sbumpc gives an int, so a byte of 0xFF arrives as 255 and is not taken for kEof.
        const int next = is ? is.rdbuf()->sbumpc() : kEof;
        if (next == kEof) {
            KALDI_ERROR("ReadBasicType: encountered end of stream.");
        }
        byte = static_cast<char>(next);
    }
    return BitCast<T>(bytes);
}

// A real is taken in either width and converted, so a double read as a float is rounded. An
// integer has to match in width and signedness: int32 has the size byte 4, and uint32 has 256 - 4
// = 252.
template <typename T>
T ReadBinaryNumber(std::istream& is) {
    const int size = ReadBare<uint8_t>(is);
    if constexpr (std::is_floating_point_v<T>) {
        if (size == kSizeByte<float>) {
            return ReadBare<float>(is);
        }
        if (size == kSizeByte<double>) {
            return static_cast<T>(ReadBare<double>(is));
        }
    } else if (size == kSizeByte<T>) {
        return ReadBare<T>(is);
    }
    KALDI_ERROR("ReadBasicType: did not get expected type, size byte ", size, " vs. ", kSizeByte<T>);
}

template <typename T>
T ReadTextNumber(std::istream& is) {
    const std::string word = ReadWord(is);
    const std::optional<T> value = ParseNumber<T>(word);
    if (!value) {
        KALDI_ERROR("ReadBasicType: expected a number, got \"", word, "\"");
    }
    return *value;
}

template <typename T>
void WriteTextNumber(std::ostream& os, T value) {
    // Holds the longest results, such as -2147483648 with 11 characters or -1.234567e-308 with 14,
    // so the error code is not looked at.
    char text[32];
    std::to_chars_result result;
    if constexpr (std::is_floating_point_v<T>) {
        result = std::to_chars(text, std::end(text), value, std::chars_format::general, kRealDigits);
    } else {
        result = std::to_chars(text, std::end(text), value);
    }
    os.write(text, result.ptr - text);
}

}  // namespace

void WriteToken(std::ostream& os, bool /*binary*/, std::string_view token) {
    os.write(token.data(), token.size()).put(' ');
    CheckWritten(os);
}

void ReadToken(std::istream& is, bool /*binary*/, std::string* token) {
    if (!TryReadToken(is, token)) {
        KALDI_ERROR("ReadToken, failed to read token at file position ", PositionOf(is, *token));
    }
}

void ExpectToken(std::istream& is, bool /*binary*/, std::string_view token) {
    std::string found;
    if (!TryReadToken(is, &found)) {
        KALDI_ERROR("Failed to read token [started at file position ", PositionOf(is, found), "], expected ", token);
    }
    if (found != token) {
        FailOnToken(token, found);
    }
}

std::string ReadTypeName(std::istream& is, bool binary) {
    std::string token;
    ReadToken(is, binary, &token);
    // ReadToken has raised an error for an empty token, so front and back exist. "<Nnet>" has six
    // characters, of which substr takes the middle four.
    return token.front() == '<' && token.back() == '>' ? token.substr(1, token.size() - 2) : token;
}

void FailOnToken(std::string_view expected, std::string_view found) {
    KALDI_ERROR("Expected token \"", expected, "\", got instead \"", found, "\".");
}

int Peek(std::istream& is, bool binary) {
    return binary ? is.peek() : SkipSpace(is);
}

int PeekToken(std::istream& is, bool binary) {
    const int first = Peek(is, binary);
    if (first != '<') {
        return first;
    }
    is.get();
    const int second = is.peek();
    is.unget();
    return second;
}

template <typename T>
void WriteBasicType(std::ostream& os, bool binary, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        os.put(value ? 'T' : 'F');
    } else if (binary) {
        os.put(static_cast<char>(kSizeByte<T>));
        WriteBare(os, &value);
    } else {
        WriteTextNumber(os, value);
    }
    if (!binary) {
        os.put(' ');
    }
    CheckWritten(os);
}

template <typename T>
void ReadBasicType(std::istream& is, bool binary, T* value) {
    if constexpr (std::is_same_v<T, bool>) {
        const int letter = Peek(is, binary);
        if (letter != 'T' && letter != 'F') {
            KALDI_ERROR("Read failure in ReadBasicType<bool>, next char is ", letter);
        }
        *value = is.get() == 'T';
    } else {
        *value = binary ? ReadBinaryNumber<T>(is) : ReadTextNumber<T>(is);
    }
}

// In binary only the count has a size byte and the elements have none: {3, 5} takes 5 + 8 = 13
// bytes. In text it is "[ 3 5 ]" and a newline.
void WriteIntegerVector(std::ostream& os, bool binary, const std::vector<int32>& values) {
    if (binary) {
        WriteBasicType(os, binary, static_cast<int32>(values.size()));
        WriteBare(os, values.data(), values.size());
    } else {
        os << "[ ";
        for (const int32 value : values) {
            WriteBasicType(os, binary, value);
        }
        os << "]\n";
    }
    CheckWritten(os);
}

void ReadIntegerVector(std::istream& is, bool binary, std::vector<int32>* values) {
    values->clear();
    if (binary) {
        // The list grows only as its values arrive, so the count needs no check that would have to seek.
        const auto count = ReadBasicType<int32>(is, binary);
        if (count < 0) {
            KALDI_ERROR("ReadIntegerVector: invalid count ", count);
        }
        for (int32 left = count; left > 0; --left) {
            values->push_back(ReadBare<int32>(is));
        }
        return;
    }
    if (Peek(is, binary) != '[') {
        KALDI_ERROR("ReadIntegerVector: expected to see [, saw \"", ReadWord(is), "\"");
    }
    is.get();
    // At the end of the stream ReadTextNumber gets an empty word and raises an error, so a missing
    // bracket cannot keep this loop running.
    while (Peek(is, binary) != ']') {
        values->push_back(ReadTextNumber<int32>(is));
    }
    is.get();
}

int32 ReadCount(std::istream& is, bool binary) {
    const auto count = ReadBasicType<int32>(is, binary);
    if (!StreamHolds(is, count, 1)) {
        KALDI_ERROR("Invalid count ", count, "; damaged or truncated stream?");
    }
    return count;
}

bool StreamHolds(std::istream& is, int64 count, int64 itemSize) {
    if (count < 0 || !is) {
        return false;
    }
    std::streambuf& buffer = *is.rdbuf();
    // Dividing avoids the overflow that count * itemSize could bring, and it rounds down: ten
    // bytes hold two items of four. If the buffer alone has enough, no seek is needed.
    if (count == 0 || count <= buffer.in_avail() / itemSize) {
        return true;
    }
    const std::streamoff here = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0) {
        return false;
    }
    const std::streamoff end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    // Goes back before answering, or the next read would start at the end.
    buffer.pubseekoff(here, std::ios::beg, std::ios::in);
    return count <= (end - here) / itemSize;
}

void WriteLineEnd(std::ostream& os, bool binary) {
    if (!binary) {
        os.put('\n');
    }
}

std::string ReadWord(std::istream& is) {
    return ReadUntil(is, [](int c) { return IsSpace(c) || c == ']' || c == ';'; });
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    // from_chars rejects a leading plus sign. A lone "+" is kept and so fails below.
    if (text.size() > 1 && text.front() == '+') {
        text.remove_prefix(1);
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if constexpr (std::is_same_v<T, float>) {
        // A file written in double precision may hold numbers that only round to a float.
        if (error == std::errc::result_out_of_range) {
            // The second parse also checks for trailing characters. 1e-50 becomes 0 here, whereas
            // 1e400 is too large for a double as well and gives nullopt.
            return std::optional<float>(ParseNumber<double>(text));
        }
    }
    // from_chars stops at the first character that does not fit, so "12ab" would pass as 12
    // without the test of the end.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template void WriteBasicType(std::ostream&, bool, bool);
template void WriteBasicType(std::ostream&, bool, int32);
template void WriteBasicType(std::ostream&, bool, uint32);
template void WriteBasicType(std::ostream&, bool, float);
template void WriteBasicType(std::ostream&, bool, double);
template void ReadBasicType(std::istream&, bool, bool*);
template void ReadBasicType(std::istream&, bool, int32*);
template void ReadBasicType(std::istream&, bool, uint32*);
template void ReadBasicType(std::istream&, bool, float*);
template void ReadBasicType(std::istream&, bool, double*);
template std::optional<int32> ParseNumber(std::string_view);
template std::optional<uint32> ParseNumber(std::string_view);
template std::optional<float> ParseNumber(std::string_view);
template std::optional<double> ParseNumber(std::string_view);

}  // namespace kaldi
