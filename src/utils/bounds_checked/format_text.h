#pragma once

// What formatted output and formatted input share.

#include <climits>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <string_view>

// The body of a variadic function: returns `call`, in which `args` are the arguments after `last`.
#define RETURN_WITH_VA_LIST(last, call) \
    va_list args;                       \
    va_start(args, last);               \
    const int result = call;            \
    va_end(args);                       \
    return result

namespace DodazOreduz::Speech::Utils {

template <typename Char>
constexpr bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

template <typename Char>
constexpr bool IsAnyOf(Char c, std::string_view letters) {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a byte above 127 fails the test whether char is signed or not.
    const auto code = static_cast<long long>(c);
    return code > 0 && code <= SCHAR_MAX && letters.find(static_cast<char>(code)) != std::string_view::npos;
}

// In the current locale; false if that has no form for the character.
inline bool AppendMultibyte(wchar_t c, std::string& bytes) {
    char encoded[MB_LEN_MAX];
    std::mbstate_t state{};
    // NOLINTNEXTLINE(concurrency-mt-unsafe): with a conversion state of its own, it shares nothing.
    const size_t size = std::wcrtomb(encoded, c, &state);
    if (size > sizeof encoded) {
        return false;
    }
    bytes.append(encoded, size);
    return true;
}

// A position in a format. It never moves past the terminator.
template <typename Char>
class FormatCursor {
public:
    explicit FormatCursor(const Char* format) : mNext(format) {}

    bool AtEnd() const { return *mNext == 0; }
    Char Peek() const { return *mNext; }
    Char Next() { return AtEnd() ? 0 : *mNext++; }

    // Each Take moves on only if it returns true.
    bool Take(char c) { return Peek() == static_cast<Char>(c) && Next() != 0; }
    bool TakeAnyOf(std::string_view letters) { return IsAnyOf(Peek(), letters) && Next() != 0; }

    bool Take(std::string_view word) {
        for (size_t i = 0; i < word.size(); ++i) {
            if (mNext[i] != static_cast<Char>(word[i])) {
                return false;
            }
        }
        mNext += word.size();
        return true;
    }

    // Appends any digits to `number`; false if it grows too large.
    bool TakeDigits(int& number) {
        constexpr int kMaxBeforeLastDigit = 21'474'836;
        while (IsDigit(Peek())) {
            if (number > kMaxBeforeLastDigit) {
                return false;
            }
            number = number * 10 + static_cast<int>(Next() - '0');
        }
        return true;
    }

private:
    const Char* mNext;
};

// A copy of a variadic function's arguments.
class ArgumentList {
public:
    explicit ArgumentList(va_list args) { va_copy(mArgs, args); }
    ~ArgumentList() { va_end(mArgs); }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    template <typename T>
    T Next() {
        return va_arg(mArgs, T);
    }

private:
    va_list mArgs;
};

}  // namespace DodazOreduz::Speech::Utils
