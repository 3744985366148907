#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "dodaz_asr/bounds_checked.h"
#include "utils/bounds_checked/bounds.h"
#include "utils/bounds_checked/format_text.h"
#include "utils/bounds_checked/scan_input.h"

namespace {

using namespace DodazOreduz::Speech::Utils;

constexpr int kFailure = -1;

// How a directive of the format went.
enum class Outcome { kContinue, kStop, kError };

struct Field {
    bool suppressed = false;
    std::optional<int> width;
    int bits = 32;
    bool wide = false;  // Of the destination of %c, %s and %[.
    int64_t letter = 0;
    char kind = 0;  // The letter in lower case; 0 if it is no ASCII character.
};

struct Integer {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflowed = false;
};

// The bits to store. What fits 64 bits but not the destination is cut, not clamped.
uint64_t StoredValue(const Integer& number, bool isSigned, int bits) {
    constexpr uint64_t kAllBits = UINT64_MAX;
    constexpr uint64_t kSignBit = uint64_t{1} << 63U;
    const uint64_t value = number.negative ? -number.magnitude : number.magnitude;
    if (!isSigned) {
        const bool tooNegative = bits == 32 && number.negative && number.magnitude > (uint64_t{1} << 32U);
        return number.overflowed || tooNegative ? kAllBits : value;
    }
    const uint64_t limit = number.negative ? kSignBit : kSignBit - 1;
    return number.overflowed || number.magnitude > limit ? limit : value;
}

void StoreInteger(void* dest, uint64_t value, int bits) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    std::memcpy(dest, &value, bits / CHAR_BIT);
}

// Above every base for what is no digit.
unsigned DigitValue(int64_t code) {
    constexpr unsigned kNoDigit = 16;
    if (IsDigit(code)) {
        return code - '0';
    }
    return IsAnyOf(code, "abcdefABCDEF") ? (code | ('a' - 'A')) - 'a' + 10 : kNoDigit;
}

// The members of a "[...]".
struct ScanSet {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    bool negated = false;

    bool Contains(int64_t code) const {
        const auto holds = [code](const auto& range) { return range.first <= code && code <= range.second; };
        return std::any_of(ranges.begin(), ranges.end(), holds) != negated;
    }
};

// The buffer of a %c, %s or %[ field. That of a suppressed field takes everything and keeps nothing.
class TextDestination {
public:
    TextDestination() = default;
    TextDestination(void* buffer, size_t room, bool wide) : mBuffer(buffer), mRoom(room), mWide(wide) {}

    // False, with the field emptied, if the buffer is full.
    bool Append(int64_t code) {
        if (mBuffer != nullptr && mLength == mRoom) {
            Clear();
            return false;
        }
        Store(mLength++, code);
        return true;
    }

    void Terminate() { Store(mLength, 0); }
    void Clear() { Store(0, 0); }
    bool IsEmpty() const { return mLength == 0; }

private:
    void Store(size_t index, int64_t code) {
        if (mBuffer == nullptr) {
            return;
        }
        if (mWide) {
            static_cast<wchar_t*>(mBuffer)[index] = static_cast<wchar_t>(code);
        } else {
            static_cast<char*>(mBuffer)[index] = static_cast<char>(code);
        }
    }

    void* mBuffer = nullptr;
    size_t mRoom = 0;
    size_t mLength = 0;
    bool mWide = false;
};

template <typename Char>
class Scanner {
public:
    Scanner(ScanInput<Char>& input, const Char* format, va_list args) : mInput(input), mFormat(format), mArgs(args) {}

    int Run() {
        Outcome outcome = Outcome::kContinue;
        try {
            while (outcome == Outcome::kContinue && !mFormat.AtEnd()) {
                outcome = RunDirective();
            }
        } catch (const std::bad_alloc&) {
            outcome = Outcome::kStop;
        }
        if (mInput.Ended()) {
            return mConverted ? mAssigned : kFailure;
        }
        return outcome == Outcome::kError ? kFailure : mAssigned;
    }

    // Empties the destination of the first conversion if that is one of `kinds`.
    void ClearFirstText(std::string_view kinds) {
        while (!mFormat.AtEnd() && !mFormat.Take('%')) {
            mFormat.Next();
        }
        Field field;
        TextDestination dest;
        if (ParseField(field) && IsAnyOf(field.kind, kinds) && OpenDestination(field, dest) == Outcome::kContinue) {
            dest.Clear();
        }
    }

private:
    using Input = ScanInput<Char>;
    using Code = typename Input::Code;
    static constexpr bool kWide = std::is_same_v<Char, wchar_t>;

    static bool IsSpace(Code code) {
        return kWide ? code != Input::kEnd && std::iswspace(static_cast<wint_t>(code)) != 0
                     : IsAnyOf(code, " \t\n\v\f\r");
    }

    Outcome RunDirective() {
        if (!mFormat.Take('%')) {
            const Code literal = Input::CodeOf(mFormat.Next());
            if (IsSpace(literal)) {
                SkipSpace();
                return Outcome::kContinue;
            }
            return Match(literal) ? Outcome::kContinue : Outcome::kStop;
        }

        Field field;
        if (!ParseField(field)) {
            return Outcome::kError;
        }
        if (field.width == 0 || field.kind == '{') {
            return Outcome::kStop;
        }
        if (!IsAnyOf(field.kind, "c[n")) {
            SkipSpace();
        }
        if (!IsAnyOf(field.kind, "cs[diouxpefgn")) {
            return Match(field.letter) ? Outcome::kContinue : Outcome::kError;
        }
        const Outcome outcome = Convert(field);
        if (outcome == Outcome::kContinue) {
            mConverted = true;
            mAssigned += field.suppressed || field.kind == 'n' ? 0 : 1;
        }
        return outcome;
    }

    Outcome Convert(const Field& field) {
        mWidthLeft = field.width ? *field.width : (field.kind == 'c' ? 1 : INT64_MAX);
        if (IsAnyOf(field.kind, "cs[")) {
            return ScanText(field);
        }
        if (IsAnyOf(field.kind, "efg")) {
            return ScanFloating(field);
        }
        return field.kind == 'n' ? AssignInteger(field, mInput.Taken()) : ScanInteger(field);
    }

    bool ParseField(Field& field) {
        std::optional<bool> wide;
        for (;;) {
            if (mFormat.Take('*')) {
                field.suppressed = true;
            } else if (IsDigit(mFormat.Peek())) {
                if (!mFormat.TakeDigits(field.width.emplace(0))) {
                    return false;
                }
            } else if (mFormat.Take('h')) {
                field.bits = field.bits == 16 ? 8 : 16;
                wide = false;
            } else if (mFormat.Take('l')) {
                field.bits = 64;
                wide = true;
            } else if (mFormat.Take('w')) {
                wide = true;
            } else if (mFormat.TakeAnyOf("Ljqtz") || mFormat.Take("I64")) {
                field.bits = 64;
            } else if (!mFormat.Take("I32") && !mFormat.TakeAnyOf("FN")) {
                break;
            }
        }
        field.letter = Input::CodeOf(mFormat.Next());
        if (field.letter == 'I') {
            field.bits = 64;
            if (IsAnyOf(mFormat.Peek(), "Xdiox")) {
                field.letter = Input::CodeOf(mFormat.Next());
            }
        }
        const bool capital = field.letter >= 'A' && field.letter <= 'Z';
        field.kind = field.letter > SCHAR_MAX ? '\0' : static_cast<char>(field.letter + (capital ? 'a' - 'A' : 0));
        field.wide = wide.value_or(capital);
        if (field.kind == 'p') {
            field.bits = sizeof(void*) * CHAR_BIT;
        }
        return field.letter != 0;
    }

    // False if the format ends before the closing bracket.
    bool ParseScanSet(ScanSet& set) {
        set.negated = mFormat.Take('^');
        do {
            if (mFormat.AtEnd()) {
                return false;
            }
            const Code first = Input::CodeOf(mFormat.Next());
            set.ranges.emplace_back(first, first);
            // A hyphen is a bound too, the first of the set included: "--/" runs from '-' to '/'.
            if (!mFormat.Take('-')) {
                continue;
            }
            // A hyphen before the closing bracket is a member, not the start of a range.
            if (mFormat.Peek() == ']') {
                set.ranges.emplace_back('-', '-');
                continue;
            }
            const Code last = Input::CodeOf(mFormat.Next());
            if (first <= last) {
                set.ranges.back().second = last;
            } else {
                set.ranges.emplace_back('-', '-');
                set.ranges.emplace_back(last, last);
            }
        } while (!mFormat.Take(']'));
        return true;
    }

    Outcome OpenDestination(const Field& field, TextDestination& dest) {
        if (field.suppressed) {
            return Outcome::kContinue;
        }
        void* buffer = mArgs.Next<void*>();
        const unsigned size = mArgs.Next<unsigned>();
        if (buffer == nullptr) {
            return Outcome::kError;
        }
        if (!(field.wide ? IsValidSize<wchar_t>(size) : IsValidSize<char>(size))) {
            return Outcome::kStop;
        }
        dest = TextDestination(buffer, field.kind == 'c' ? size : size - 1, field.wide);
        return Outcome::kContinue;
    }

    Outcome ScanText(const Field& field) {
        TextDestination dest;
        if (const Outcome outcome = OpenDestination(field, dest); outcome != Outcome::kContinue) {
            return outcome;
        }
        ScanSet set;
        if (field.kind == '[' && !ParseScanSet(set)) {
            dest.Clear();
            return Outcome::kStop;
        }
        const auto belongs = [&](Code code) {
            return code != Input::kEnd &&
                   (field.kind == '[' ? set.Contains(code) : field.kind == 'c' || !IsSpace(code));
        };
        while (belongs(PeekInField())) {
            const Code code = TakeInField();
            if (!(field.wide == kWide ? dest.Append(code) : AppendRecoded(code, dest))) {
                return Outcome::kStop;
            }
        }
        if (dest.IsEmpty()) {
            return Outcome::kStop;
        }
        if (field.kind != 'c') {
            dest.Terminate();
        }
        return Outcome::kContinue;
    }

    // A wide character without a multibyte form is skipped; bytes that form no character give "?".
    bool AppendRecoded(Code code, TextDestination& dest) {
        if constexpr (kWide) {
            std::string bytes;
            AppendMultibyte(static_cast<wchar_t>(code), bytes);
            return std::all_of(bytes.begin(), bytes.end(), [&](char byte) { return dest.Append(byte); });
        } else {
            constexpr auto kIncomplete = static_cast<size_t>(-2);
            std::mbstate_t state{};
            for (;; code = mInput.Take()) {
                const auto byte = static_cast<char>(code);
                wchar_t decoded = 0;
                // NOLINTNEXTLINE(concurrency-mt-unsafe): with a conversion state of its own, it shares nothing.
                const size_t used = std::mbrtowc(&decoded, &byte, 1, &state);
                if (used != kIncomplete || mInput.Peek() == Input::kEnd) {
                    return dest.Append(used <= 1 ? decoded : L'?');
                }
            }
        }
    }

    Outcome ScanInteger(const Field& field) {
        Integer number;
        number.negative = TakeSign();
        unsigned base = field.kind == 'o' ? 8 : (IsAnyOf(field.kind, "xp") ? 16 : 10);
        bool hasDigits = IsAnyOf(field.kind, "xi") && TakeInFieldIf("0");
        if (hasDigits && TakeInFieldIf("xX")) {
            base = 16;
            hasDigits = false;
        } else if (hasDigits && field.kind == 'i') {
            base = 8;
        }
        while (DigitValue(PeekInField()) < base) {
            const unsigned digit = DigitValue(TakeInField());
            number.overflowed |= number.magnitude > (UINT64_MAX - digit) / base;
            number.magnitude = number.magnitude * base + digit;
            hasDigits = true;
        }
        return hasDigits ? AssignInteger(field, StoredValue(number, IsAnyOf(field.kind, "di"), field.bits))
                         : Outcome::kStop;
    }

    Outcome AssignInteger(const Field& field, uint64_t value) {
        return Assign(field, [&](void* dest) { StoreInteger(dest, value, field.bits); });
    }

    Outcome ScanFloating(const Field& field) {
        std::string text = TakeSign() ? "-" : "";
        size_t digits = CollectDigits(text);
        if (TakeInFieldIf(".")) {
            text += '.';
            digits += CollectDigits(text);
        }
        if (digits == 0) {
            return Outcome::kStop;
        }
        if (TakeInFieldIf("eE")) {
            text += TakeSign() ? "e-" : "e";
            CollectDigits(text);
        }
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) {
            return Outcome::kStop;
        }
        return Assign(field, [&](void* dest) {
            if (field.bits == 64) {
                *static_cast<double*>(dest) = value;
            } else {
                *static_cast<float*>(dest) = static_cast<float>(value);
            }
        });
    }

    template <typename Store>
    Outcome Assign(const Field& field, Store store) {
        if (field.suppressed) {
            return Outcome::kContinue;
        }
        void* dest = mArgs.Next<void*>();
        if (dest == nullptr) {
            return Outcome::kError;
        }
        store(dest);
        return Outcome::kContinue;
    }

    size_t CollectDigits(std::string& text) {
        const size_t before = text.size();
        while (IsDigit(PeekInField())) {
            text += static_cast<char>(TakeInField());
        }
        return text.size() - before;
    }

    // True for a minus sign.
    bool TakeSign() { return !TakeInFieldIf("+") && TakeInFieldIf("-"); }

    // A field ends, as the input does, when its width is used up.
    Code PeekInField() { return mWidthLeft > 0 ? mInput.Peek() : Input::kEnd; }

    Code TakeInField() {
        --mWidthLeft;
        return mInput.Take();
    }

    bool TakeInFieldIf(std::string_view letters) { return IsAnyOf(PeekInField(), letters) && TakeInField() != 0; }

    bool Match(Code expected) { return mInput.Peek() == expected && mInput.Take() == expected; }

    void SkipSpace() {
        while (IsSpace(mInput.Peek())) {
            mInput.Take();
        }
    }

    Input& mInput;
    FormatCursor<Char> mFormat;
    ArgumentList mArgs;
    int64_t mWidthLeft = 0;
    int mAssigned = 0;
    bool mConverted = false;
};

template <typename Char>
int ScanString(const Char* text, const Char* format, va_list args) {
    if (text == nullptr || format == nullptr) {
        return kFailure;
    }
    const std::basic_string_view<Char> view = text;
    ScanInput<Char> input(view);
    Scanner<Char> scanner(input, format, args);
    if (!IsValidSize<Char>(view.size())) {
        scanner.ClearFirstText(view.empty() ? "sc[" : "s");
        return kFailure;
    }
    return scanner.Run();
}

template <typename Char>
int ScanStream(FILE* stream, const Char* format, va_list args) {
    if (stream == nullptr || format == nullptr) {
        return kFailure;
    }
    ScanInput<Char> input(stream);
    return Scanner<Char>(input, format, args).Run();
}

}  // namespace

int vsscanf_s(const char* text, const char* format, va_list args) {
    return ScanString(text, format, args);
}

int vswscanf_s(const wchar_t* text, const wchar_t* format, va_list args) {
    return ScanString(text, format, args);
}

int vfscanf_s(FILE* stream, const char* format, va_list args) {
    return ScanStream(stream, format, args);
}

int vfwscanf_s(FILE* stream, const wchar_t* format, va_list args) {
    return ScanStream(stream, format, args);
}

int vscanf_s(const char* format, va_list args) {
    return ScanStream(stdin, format, args);
}

int vwscanf_s(const wchar_t* format, va_list args) {
    return ScanStream(stdin, format, args);
}

int sscanf_s(const char* text, const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vsscanf_s(text, format, args));
}

int swscanf_s(const wchar_t* text, const wchar_t* format, ...) {
    RETURN_WITH_VA_LIST(format, vswscanf_s(text, format, args));
}

int fscanf_s(FILE* stream, const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vfscanf_s(stream, format, args));
}

int fwscanf_s(FILE* stream, const wchar_t* format, ...) {
    RETURN_WITH_VA_LIST(format, vfwscanf_s(stream, format, args));
}

int scanf_s(const char* format, ...) {
    RETURN_WITH_VA_LIST(format, vscanf_s(format, args));
}

int wscanf_s(const wchar_t* format, ...) {
    RETURN_WITH_VA_LIST(format, vwscanf_s(format, args));
}
