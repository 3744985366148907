#pragma once

#include <optional>
#include <string>

// Toned pinyin as the word lists write it: "zhong1", in either case.
namespace DodazOreduz::Speech::Utils {

struct SyllableParts {
    std::string initial;  // empty if the syllable has none
    std::string tonedFinal;
};

struct TonedText {
    static constexpr int kNoTone = -1;

    std::string text;
    int tone = kNoTone;  // 1 to 5
};

// The upper-case parts of a syllable; nothing if its initial is not followed by a vowel.
std::optional<SyllableParts> SplitSyl2ConstVowel(const std::string& text);

// Takes the tone off a final or a phone; tone 0 becomes 5. Without a valid tone the text is empty too.
TonedText SegmentVowelTone(const std::string& text);

// Whether two finals and their tones are equal. Unless `strict`, IE, VE and UE count as one, and so do IN and VN.
bool VowelToneCmp(const TonedText& a, const TonedText& b, bool strict);

// Whether two texts of syllables separated by spaces sound the same, their finals not taken strictly.
bool ComparePy(const std::string& a, const std::string& b);

}  // namespace DodazOreduz::Speech::Utils
