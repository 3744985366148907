#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>
#include <type_traits>

namespace DodazOreduz::Speech::Utils {

// The characters that formatted input reads, from a string or a stream, with one character of look-ahead.
// When it goes away, a stream stands just behind the last character that was taken.
template <typename Char>
class ScanInput {
public:
    // A character's unsigned value, or kEnd.
    using Code = int64_t;
    static constexpr Code kEnd = -1;

    static Code CodeOf(Char c) { return static_cast<std::make_unsigned_t<Char>>(c); }

    explicit ScanInput(std::basic_string_view<Char> text) : mText(text) {}

    explicit ScanInput(FILE* stream) : mStream(stream) {
        const long position = stream == stdin ? -1 : std::ftell(stream);
        mIsFile = position >= 0;
        if (position == 0) {
            SkipByteOrderMark();
        }
    }

    ~ScanInput() {
        if (mStream != nullptr && mNext.value_or(kEnd) != kEnd) {
            PutBack(*mNext);
        }
    }

    ScanInput(const ScanInput&) = delete;
    ScanInput& operator=(const ScanInput&) = delete;

    Code Peek() {
        if (!mNext) {
            mNext = mStream != nullptr ? ReadStream() : ReadText();
        }
        return *mNext;
    }

    Code Take() {
        const Code code = Peek();
        if (code != kEnd) {
            mNext.reset();
            ++mTaken;
        }
        return code;
    }

    // Whether the last read met the end.
    bool Ended() const { return mNext == kEnd; }
    uint64_t Taken() const { return mTaken; }

private:
    static constexpr bool kWide = std::is_same_v<Char, wchar_t>;

    void SkipByteOrderMark() {
        char bytes[kWide ? 2 : 3];
        const std::string_view mark(bytes, std::fread(bytes, 1, sizeof bytes, mStream));
        if (kWide ? (mark != "\xFE\xFF" && mark != "\xFF\xFE") : mark != "\xEF\xBB\xBF") {
            std::fseek(mStream, 0, SEEK_SET);
        }
    }

    Code ReadText() { return mTaken < mText.size() ? CodeOf(mText[mTaken]) : kEnd; }

    Code ReadStream() {
        if (kWide && !mIsFile) {
            const wint_t c = std::fgetwc(mStream);
            return c == WEOF ? kEnd : Code{c};
        }
        Char c = 0;
        return std::fread(&c, sizeof c, 1, mStream) == 1 ? CodeOf(c) : kEnd;
    }

    void PutBack(Code code) {
        if (mIsFile) {
            std::fseek(mStream, -static_cast<long>(sizeof(Char)), SEEK_CUR);
        } else if (kWide) {
            std::ungetwc(static_cast<wint_t>(code), mStream);
        } else {
            std::ungetc(static_cast<int>(code), mStream);
        }
    }

    std::basic_string_view<Char> mText;
    FILE* mStream = nullptr;
    bool mIsFile = false;  // It can seek, and its wide characters are raw values.
    std::optional<Code> mNext;
    uint64_t mTaken = 0;
};

}  // namespace DodazOreduz::Speech::Utils
