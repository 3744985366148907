/*
 * Formats printf-style text into a caller's narrow or wide buffer. The public functions come down
 * to Format, which checks the destination and runs a Formatter on it. Its Run walks the format,
 * copies plain characters and leaves the rest to Convert, which parses a Conversion and then takes
 * the argument, so arguments are read strictly in order. All output ends in Put or PutAll, where
 * Admit cuts it to the room left and sets mTruncated, which stops the walk. The wrappers differ in
 * what they make of a cut: some empty the buffer, others keep the text.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

#include "dodaz_asr/bounds_checked.h"
#include "utils/bounds_checked/bounds.h"
#include "utils/bounds_checked/format_text.h"

namespace {

using namespace DodazOreduz::Speech::Utils;

constexpr int kFormatError = -1;
constexpr int kTruncated = -2;
constexpr int kUnspecified = -1;
constexpr int kMaxStarValue = 214'748'360;
constexpr int kMaxIntegerPrecision = 512;

// What stands between a percent sign and its conversion letter.
struct Conversion {
    bool leftJustify = false;
    bool forceSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = 0;
    // Being negative, this also means "no precision" to snprintf, so PutFloating can pass it on
    // unchanged.
    int precision = kUnspecified;
    // How much of an integer argument counts: 64 reads a 64-bit argument, while 8, 16 and 32 read
    // an unsigned int and keep its low bits.
    int bits = 32;
    bool longDouble = false;
    bool narrowPrefix = false;
    bool widePrefix = false;
};

// Formats into a buffer of at least one character, and never past it.
template <typename Char>
class Formatter {
public:
    // One character of `size` is set aside for the terminator, so `size` must be at least 1 or
    // mRoom would wrap.
    Formatter(Char* dest, size_t size, const Char* format, va_list args)
        : mDest(dest), mRoom(size - 1), mFormat(format), mArgs(args) {}

    // The length of the text; kTruncated with as much as fits; or kFormatError with the destination emptied.
    int Run() {
        // After a cut the rest of the format is not looked at, so a bad conversion behind it goes
        // unreported and its arguments unread.
        while (!mFormat.AtEnd() && !mTruncated) {
            if (!mFormat.Take('%')) {
                Put(mFormat.Next());
            } else if (mFormat.Take('%')) {
                Put('%');
            } else if (!Convert()) {
                mDest[0] = 0;
                return kFormatError;
            }
        }
        mDest[mLength] = 0;
        return mTruncated ? kTruncated : static_cast<int>(mLength);
    }

private:
    static constexpr bool kWide = std::is_same_v<Char, wchar_t>;

    bool Convert() {
        Conversion conversion;
        if (!ParseFlagsAndWidth(conversion) || !ParsePrecision(conversion)) {
            return false;
        }
        if (!ParseSize(conversion)) {
            // The flags and width are dropped and no value is read: "%Is" prints "Is", its s being
            // copied as plain text by Run.
            Put('I');
            return true;
        }
        switch (const Char letter = mFormat.Next()) {
            case 'c':
            case 'C':
                return PutCharacter(conversion, TakesWide(conversion, letter == 'C'));
            case 's':
            case 'S':
                return TakesWide(conversion, letter == 'S') ? PutString(conversion, L"(null)")
                                                            : PutString(conversion, "(null)");
            case 'd':
            case 'i':
                PutSigned(conversion);
                return true;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                PutUnsigned(conversion, static_cast<char>(letter));
                return true;
            case 'p':
                PutPointer(conversion);
                return true;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
                return conversion.longDouble ? PutFloating<long double>(conversion, static_cast<char>(letter))
                                             : PutFloating<double>(conversion, static_cast<char>(letter));
            default:
                return false;
        }
    }

    // Flags and widths may alternate.
    bool ParseFlagsAndWidth(Conversion& conversion) {
        // The width is not reset between rounds, so its digits add up: "%5-3d" is left-justified
        // with width 53.
        for (;;) {
            if (mFormat.Take('-')) {
                conversion.leftJustify = true;
            } else if (mFormat.Take('+')) {
                conversion.forceSign = true;
            } else if (mFormat.Take(' ')) {
                conversion.spaceSign = true;
            } else if (mFormat.Take('#')) {
                conversion.alternate = true;
            } else if (mFormat.Take('0')) {
                // Tested before the digits of a width, so the zero in "%05d" is a flag, while the
                // one in "%10d" is taken by ParseCount as part of the width.
                conversion.zeroPad = true;
            } else if (mFormat.Peek() == '*' || IsDigit(mFormat.Peek())) {
                bool negative = false;
                if (!ParseCount(conversion.width, negative) || (negative && conversion.width > kMaxStarValue)) {
                    return false;
                }
                conversion.leftJustify |= negative;
            } else {
                return true;
            }
        }
    }

    bool ParsePrecision(Conversion& conversion) {
        if (!mFormat.Take('.')) {
            return true;
        }
        // A point with nothing behind it means precision 0, not an unspecified one.
        conversion.precision = 0;
        bool negative = false;
        const bool parsed = ParseCount(conversion.precision, negative);
        if (negative) {
            conversion.precision = kUnspecified;
        }
        return parsed;
    }

    // A star for the magnitude of the next argument, digits that are appended to it, or both.
    bool ParseCount(int& count, bool& negative) {
        if (mFormat.Take('*')) {
            const int argument = mArgs.Next<int>();
            if (argument > kMaxStarValue) {
                return false;
            }
            negative = argument < 0;
            // INT_MIN has no positive counterpart in an int, so it is raised to -INT_MAX first. As
            // a width the result is then refused as too large; as a precision it becomes
            // kUnspecified, like any negative star.
            count = std::abs(std::max(argument, -INT_MAX));
        }
        // Digits may follow a star but not precede it: "%*5d" with the argument 3 has width 35,
        // while "%5*d" fails.
        return mFormat.TakeDigits(count) && mFormat.Peek() != '*';
    }

    // False after an "I" that is no size prefix, which ends the conversion.
    bool ParseSize(Conversion& conversion) {
        for (;;) {
            if (mFormat.Take('h')) {
                conversion.narrowPrefix = true;
                // One h gives 16 bits and a second one 8. The loop accepts repeated and mixed
                // prefixes, and the last one that sets the bits wins.
                conversion.bits = conversion.bits == 16 ? 8 : 16;
            } else if (mFormat.Take('l')) {
                conversion.widePrefix = true;
                conversion.bits = 64;
            } else if (mFormat.Take('w')) {
                conversion.widePrefix = true;
            } else if (mFormat.TakeAnyOf("Lq")) {
                conversion.longDouble = true;
                conversion.bits = 64;
            } else if (mFormat.TakeAnyOf("jtzZ") || mFormat.Take("I64")) {
                conversion.bits = 64;
            } else if (mFormat.Take("I32")) {
                conversion.bits = 32;
            } else if (mFormat.Take('I')) {
                if (!IsAnyOf(mFormat.Peek(), "diouxX")) {
                    return false;
                }
                conversion.bits = 64;
            } else if (!mFormat.Take('N')) {
                return true;
            }
        }
    }

    // The capital letters take the kind of character that this engine does not write.
    static bool TakesWide(const Conversion& conversion, bool capital) {
        // An h beats l and w in whatever order they stand. Without a prefix, "%s" takes the
        // engine's own kind: in the wide engine `capital` is false and kWide true, so the result
        // is wide.
        if (conversion.narrowPrefix) {
            return false;
        }
        return conversion.widePrefix || capital != kWide;
    }

    bool PutCharacter(const Conversion& conversion, bool wide) {
        // Variadic calls promote a char to int. The views below have a fixed length of 1, so a
        // zero character is written and counted like any other.
        const int value = mArgs.Next<int>();
        const auto wideChar = static_cast<wchar_t>(value);
        const auto narrowChar = static_cast<char>(value);
        return wide ? PutText(conversion, std::wstring_view(&wideChar, 1))
                    : PutText(conversion, std::string_view(&narrowChar, 1));
    }

    template <typename Source>
    bool PutString(const Conversion& conversion, const Source* nullText) {
        const auto* argument = mArgs.Next<const Source*>();
        const Source* text = argument != nullptr ? argument : nullText;
        // The precision counts characters of the argument before any recoding, and a text that
        // reaches it needs no terminator. Text longer than INT_MAX is written as empty.
        const size_t limit = conversion.precision == kUnspecified ? SIZE_MAX : conversion.precision;
        const size_t length = BoundedLength(text, limit);
        return PutText(conversion, std::basic_string_view(text, length > INT_MAX ? 0 : length));
    }

    template <typename Source>
    bool PutText(const Conversion& conversion, std::basic_string_view<Source> text) {
        if constexpr (std::is_same_v<Source, Char>) {
            PutPadded(conversion, "", 0, text);
        } else {
            std::basic_string<Char> converted;
            if (!Recode(text, converted)) {
                return false;
            }
            // The width counts the argument's own characters.
            Conversion adjusted = conversion;
            // Two wide characters that become 6 bytes under width 5 give 5 - 2 + 6 = 9, hence 3
            // spaces, as for two plain letters. The floor of 0 matters because PutPadded converts
            // the width to size_t, where a negative one would be huge.
            adjusted.width = static_cast<int>(std::max<ptrdiff_t>(
                0, conversion.width - static_cast<ptrdiff_t>(text.size()) + static_cast<ptrdiff_t>(converted.size())));
            PutPadded(adjusted, "", 0, std::basic_string_view<Char>(converted));
        }
        return true;
    }

    static bool Recode(std::wstring_view text, std::string& bytes) {
        // Stops at the first character that the locale cannot express, which fails the whole
        // format.
        return std::all_of(text.begin(), text.end(), [&](wchar_t c) { return AppendMultibyte(c, bytes); });
    }

    static bool Recode(std::string_view bytes, std::wstring& text) {
        std::mbstate_t state{};
        while (!bytes.empty()) {
            wchar_t c = 0;
            // NOLINTNEXTLINE(concurrency-mt-unsafe): with a conversion state of its own, it shares nothing.
            const size_t used = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
            // mbrtowc reports invalid and incomplete sequences as size_t values of -1 and -2,
            // larger than any view. A precision that cuts a multibyte character in two therefore
            // fails the format.
            if (used > bytes.size()) {
                return false;
            }
            text += c;
            // A zero byte gives 0, yet one byte must go or the loop would never end.
            bytes.remove_prefix(std::max<size_t>(used, 1));
        }
        return true;
    }

    uint64_t NextInteger(int bits) {
        // For 8 bits the mask is UINT32_MAX >> 24, or 0xFF, so an argument of 0x1FF counts as
        // 0xFF.
        return bits == 64 ? mArgs.Next<uint64_t>() : mArgs.Next<unsigned>() & (UINT32_MAX >> (32 - bits));
    }

    void PutSigned(const Conversion& conversion) {
        const uint64_t value = NextInteger(conversion.bits);
        const uint64_t signBit = uint64_t{1} << (conversion.bits - 1);
        if ((value & signBit) != 0) {
            // The magnitude in two's complement: -5 in 8 bits is 251, and 2 * 128 - 251 = 5. For
            // 64 bits, 2 * signBit wraps to 0 and the unsigned subtraction still negates
            // correctly, even for the smallest value.
            PutInteger(conversion, "-", 2 * signBit - value, 'd');
        } else if (conversion.forceSign) {
            PutInteger(conversion, "+", value, 'd');
        } else {
            PutInteger(conversion, conversion.spaceSign ? " " : "", value, 'd');
        }
    }

    void PutUnsigned(const Conversion& conversion, char letter) {
        const uint64_t value = NextInteger(conversion.bits);
        // Zero gets no 0x. The leading zero of "%#o" is not a prefix but an extra digit, added in
        // PutInteger.
        const bool marked = conversion.alternate && value != 0 && IsAnyOf(letter, "xX");
        const char mark[] = {'0', letter, '\0'};
        PutInteger(conversion, marked ? mark : "", value, letter);
    }

    void PutPointer(Conversion conversion) {
        const auto address = reinterpret_cast<uintptr_t>(mArgs.Next<void*>());
        if (address == 0) {
            PutPadded(conversion, "", 0, std::string_view("(nil)"));
        } else {
            PutInteger(conversion, "0x", address, 'x');
        }
    }

    void PutInteger(Conversion conversion, std::string_view prefix, uint64_t value, char letter) {
        const unsigned base = letter == 'o' ? 8 : (IsAnyOf(letter, "xX") ? 16 : 10);
        const char* alphabet = letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[22];  // 64 bits in octal.
        char* first = std::end(digits);
        // Fills the array from its end, as the lowest digit comes first. Zero yields no digits at
        // all; its "0" comes from minDigits, so "%.0d" prints nothing for it.
        for (; value != 0; value /= base) {
            *--first = alphabet[value % base];
        }
        const int count = static_cast<int>(std::end(digits) - first);

        int minDigits = 1;
        if (conversion.precision != kUnspecified) {
            minDigits = std::min(conversion.precision, kMaxIntegerPrecision);
            // A precision overrides the zero flag: 7 under "%05.3d" becomes "007" behind two
            // spaces.
            conversion.zeroPad = false;
        }
        if (letter == 'o' && conversion.alternate) {
            // Ensures one leading zero without adding to those of the precision: 8 is "10" in
            // octal, so "%#o" gives "010" and "%#.4o" gives "0010".
            minDigits = std::max(minDigits, count + 1);
        }
        PutPadded(conversion, prefix, std::max(minDigits - count, 0), std::string_view(first, count));
    }

    template <typename Float>
    bool PutFloating(const Conversion& conversion, char letter) {
        // No value has a non-zero digit further behind the point than this.
        constexpr int kMaxExactDigits = 16'500;
        // Rebuilds the conversion for snprintf, with stars for width and precision so that the
        // capped values can be passed as arguments.
        std::string format = "%";
        for (const auto& [isSet, flag] : {std::pair{conversion.leftJustify, '-'},
                                          {conversion.forceSign, '+'},
                                          {conversion.spaceSign, ' '},
                                          {conversion.alternate, '#'},
                                          {conversion.zeroPad, '0'}}) {
            format.append(isSet ? 1 : 0, flag);
        }
        format += std::is_same_v<Float, long double> ? "*.*L" : "*.*";
        format += letter;

        // Whatever lies beyond the room is cut anyway, so a huge width or precision costs no huge buffer.
        const auto value = mArgs.Next<Float>();
        const int64_t visible = static_cast<int64_t>(mRoom - mLength) + kMaxExactDigits;
        const int precision = static_cast<int>(std::min<int64_t>(conversion.precision, visible));
        // Digits cut from the precision also leave the width, which keeps the padding. With 10
        // characters of room, visible is 16510; 1.5 under "%20005.20000f" gets precision 16510 and
        // width 20005 - 3490 = 16515, still 3 spaces. With g and no #, trailing zeros are not
        // printed, so nothing is deducted.
        const int cutDigits = IsAnyOf(letter, "gG") && !conversion.alternate ? 0 : conversion.precision - precision;
        const int width = static_cast<int>(std::clamp<int64_t>(conversion.width - cutDigits, 0, 3 * visible));

        // This call only measures; the next one writes, with the string's own terminator slot
        // taking the final zero. The value was read once, since a second Next would move on to
        // another argument.
        const int length = std::snprintf(nullptr, 0, format.c_str(), width, precision, value);
        std::string text(std::max(length, 0), '\0');
        if (length < 0 || std::snprintf(text.data(), text.size() + 1, format.c_str(), width, precision, value) < 0) {
            return false;
        }
        PutAll(std::string_view(text));
        return true;
    }

    template <typename Source>
    void PutPadded(const Conversion& conversion, std::string_view prefix, size_t zeros,
                   std::basic_string_view<Source> text) {
        const size_t length = prefix.size() + zeros + text.size();
        // Taking the maximum first keeps the unsigned difference from wrapping when the text is
        // wider than the width.
        const size_t padding = std::max<size_t>(conversion.width, length) - length;
        if (!conversion.leftJustify && !conversion.zeroPad) {
            Put(' ', padding);
        }
        PutAll(prefix);
        // Padding zeros go between prefix and digits: -42 under "%06d" has length 3 and padding 3,
        // giving "-00042". Left justification cancels them.
        Put('0', zeros + (conversion.zeroPad && !conversion.leftJustify ? padding : 0));
        PutAll(text);
        if (conversion.leftJustify) {
            Put(' ', padding);
        }
    }

    template <typename Source>
    void PutAll(std::basic_string_view<Source> text) {
        const size_t count = Admit(text.size());
        // Source may be char while Char is wchar_t: digits, prefixes and numbers are ASCII and
        // widen one by one. Other text of the foreign kind has been through Recode.
        std::copy_n(text.begin(), count, mDest + mLength);
        mLength += count;
    }

    void Put(Char c, size_t repeat = 1) {
        const size_t count = Admit(repeat);
        std::fill_n(mDest + mLength, count, c);
        mLength += count;
    }

    // How many of `count` more characters fit.
    size_t Admit(size_t count) {
        // mLength grows only by what this returns, so it stays within mRoom and the subtraction
        // cannot wrap. Filling the room exactly is no truncation.
        mTruncated |= count > mRoom - mLength;
        return std::min(count, mRoom - mLength);
    }

    Char* const mDest;
    const size_t mRoom;
    size_t mLength = 0;
    bool mTruncated = false;
    FormatCursor<Char> mFormat;
    // Works on a copy, which leaves the caller's list where it was.
    ArgumentList mArgs;
};

// As Formatter::Run, on the first `size` characters of a destination whose arguments are still unchecked.
template <typename Char>
int Format(Char* dest, size_t destMax, size_t size, const Char* format, va_list args) {
    if (dest == nullptr || !IsValidSize<Char>(destMax)) {
        return kFormatError;
    }
    try {
        // Size 0 must not reach Formatter. It and a null format fall through to the exit below,
        // which empties the destination.
        if (format != nullptr && size != 0) {
            return Formatter<Char>(dest, size, format, args).Run();
        }
    } catch (const std::bad_alloc&) {
        // Reported as any other failed conversion.
    }
    dest[0] = 0;
    return kFormatError;
}

template <typename Char>
int FormatWhole(Char* dest, size_t destMax, const Char* format, va_list args) {
    const int result = Format(dest, destMax, destMax, format, args);
    if (result == kTruncated) {
        dest[0] = 0;
    }
    // Turns kTruncated, -2, into kFormatError, -1, so callers see a single error value.
    return std::max(result, kFormatError);
}

}  // namespace

int vsprintf_s(char* dest, size_t destMax, const char* format, va_list args) {
    return FormatWhole(dest, destMax, format, args);
}

int vswprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, va_list args) {
    return FormatWhole(dest, destMax, format, args);
}

int vsnprintf_s(char* dest, size_t destMax, size_t count, const char* format, va_list args) {
    // Size 0 makes Format empty a valid destination and return the error.
    if (count >= kMaxChars<char>) {
        return Format(dest, destMax, 0, format, args);
    }
    // Here the buffer is the tighter limit, and text that does not fit it is dropped altogether.
    if (count >= destMax) {
        return FormatWhole(dest, destMax, format, args);
    }
    // A cut at `count` keeps the text but still returns -1: "abcdef" with count 3 and destMax 10
    // leaves "abc". The extra character is for the terminator.
    return std::max(Format(dest, destMax, count + 1, format, args), kFormatError);
}

int vsnprintf_truncated_s(char* dest, size_t destMax, const char* format, va_list args) {
    const int result = Format(dest, destMax, destMax, format, args);
    // The length of the cut text, so a result of destMax - 1 stands for an exact fit as well as a
    // cut.
    return result == kTruncated ? static_cast<int>(destMax - 1) : result;
}

int sprintf_s(char* dest, size_t destMax, const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vsprintf_s(dest, destMax, format, args));
}

int swprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, ...) {
    RETURN_WITH_VA_LIST(format, vswprintf_s(dest, destMax, format, args));
}

int snprintf_s(char* dest, size_t destMax, size_t count, const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vsnprintf_s(dest, destMax, count, format, args));
}

int snprintf_truncated_s(char* dest, size_t destMax, const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vsnprintf_truncated_s(dest, destMax, format, args));
}
