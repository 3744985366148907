/*
 * Converts by bit arithmetic, with tables indexed by the length of a UTF-8 sequence. Towards
 * UTF-16, the text is first filtered by GetLegalUtf8Algorithm, and then each character is checked
 * by IsWellFormed and decoded. Towards UTF-8, surrogate pairs are joined before Encode writes the
 * bytes. Both directions build a local string and move it to `dst` at the very end, which is what
 * keeps `dst` unchanged on failure.
 */
#include "lexicon/utf_converter.h"

#include <cstdint>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "UtfConverter";

constexpr size_t kMaxSequence = 4;
constexpr int kPayloadBits = 6;
constexpr uint8_t kPayloadMask = 0x3F;
constexpr uint8_t kContinuation = 0x80;

// By the length of a sequence: the marker in its first byte, and the smallest code point that needs it.
constexpr uint8_t kLeadMarker[kMaxSequence + 1] = {0, 0x00, 0xC0, 0xE0, 0xF0};
// The 0 for length 1 is what ends the loop in Encode, as no code point is below it.
constexpr char32_t kFirstCodePoint[kMaxSequence + 1] = {0, 0, 0x80, 0x800, 0x10000};

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr int kSurrogateBits = 10;

bool IsSurrogate(char32_t code) {
    return code >= kHighSurrogates && code < kSurrogatesEnd;
}

// 0 for a byte that cannot start a character.
size_t SequenceLength(char lead) {
    const auto byte = static_cast<uint8_t>(lead);
    if (byte < 0xC0) {
        return byte < kContinuation ? 1 : 0;
    }
    return byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : byte < 0xF8 ? 4 : 0;
}

// Takes the bytes after the first for continuation bytes without looking.
char32_t Decode(const char* sequence, size_t length) {
    // The XOR removes the marker. For E4 B8 AD it leaves 4; adding six bits at a time gives 0x138
    // and then 0x4E2D.
    char32_t code = static_cast<uint8_t>(sequence[0]) ^ kLeadMarker[length];
    for (size_t i = 1; i < length; ++i) {
        code = (code << kPayloadBits) | (static_cast<uint8_t>(sequence[i]) & kPayloadMask);
    }
    return code;
}

bool IsWellFormed(const char* sequence, size_t length) {
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<uint8_t>(sequence[i]) & ~kPayloadMask) != kContinuation) {
            return false;
        }
    }
    return true;
}

// Takes the longest form whose first code point is not above `code`. 0x4E2D is below 0x10000 but
// not below 0x800, so it gets three bytes: E4 B8 AD.
void Encode(char32_t code, std::string& out) {
    size_t length = kMaxSequence;
    while (code < kFirstCodePoint[length]) {
        --length;
    }
    out += static_cast<char>(kLeadMarker[length] | (code >> (kPayloadBits * (length - 1))));
    while (--length > 0) {
        out += static_cast<char>(kContinuation | ((code >> (kPayloadBits * (length - 1))) & kPayloadMask));
    }
}

}  // namespace

std::string UtfConverter::GetLegalUtf8Algorithm(const std::string& src) {
    std::string legal;
    for (size_t at = 0; at < src.size();) {
        const size_t length = SequenceLength(src[at]);
        // Checked before Decode, which would otherwise read past the end of the text.
        if (length == 0 || length > src.size() - at) {
            return {};
        }
        const char32_t code = Decode(&src[at], length);
        // The second test drops overlong forms: C0 80 decodes to 0, which is below 0x80.
        // Continuation bytes are not checked here but in Utf8ToUtf16.
        if (length < kMaxSequence && code >= kFirstCodePoint[length] && !IsSurrogate(code)) {
            legal.append(src, at, length);
        }
        at += length;
    }
    return legal;
}

bool UtfConverter::Utf8ToUtf16(const std::string& src, std::u16string& dst) {
    const std::string legal = GetLegalUtf8Algorithm(src);
    if (legal.empty()) {
        ASR_LOGE("from str is not legal %{public}s", src.c_str());
        return false;
    }
    std::u16string units;
    for (size_t at = 0; at < legal.size();) {
        const size_t length = SequenceLength(legal[at]);
        // Unlike a character that the filter drops, one bad continuation byte fails the whole
        // text.
        if (!IsWellFormed(&legal[at], length)) {
            ASR_LOGE("convert str is %{public}s failed", src.c_str());
            return false;
        }
        // The filter keeps at most three bytes per character, so the code fits one unit.
        units += static_cast<char16_t>(Decode(&legal[at], length));
        at += length;
    }
    dst = std::move(units);
    return true;
}

bool UtfConverter::Utf16ToUtf8(const std::u16string& src, std::string& dst) {
    std::string bytes;
    for (size_t at = 0; at < src.size(); ++at) {
        char32_t code = src[at];
        if (IsSurrogate(code)) {
            const char32_t low = src[++at];  // the string's terminator after the last unit
            if (code >= kLowSurrogates || low < kLowSurrogates || !IsSurrogate(low)) {
                ASR_LOGE("convert to str range_error");
                return false;
            }
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code =
                kFirstCodePoint[kMaxSequence] + ((code - kHighSurrogates) << kSurrogateBits) + (low - kLowSurrogates);
        }
        Encode(code, bytes);
    }
    dst = std::move(bytes);
    return true;
}

}  // namespace DodazOreduz::Speech::Utils
