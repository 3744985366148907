#include "lexicon/pinyin.h"

#include <algorithm>

#include "lexicon/phonetics.h"
#include "lexicon/text_lines.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr std::string_view kVowelLetters = "AEIOUV";
constexpr int kNeutralTone = 5;

// One spelling for the finals that count as equal.
std::string_view FuzzyFinal(std::string_view final) {
    if (final == "VE" || final == "UE") {
        return "IE";
    }
    return final == "VN" ? "IN" : final;
}

bool SoundTheSame(const std::string& first, const std::string& second) {
    const auto a = SplitSyl2ConstVowel(first);
    const auto b = SplitSyl2ConstVowel(second);
    return a && b && a->initial == b->initial &&
           VowelToneCmp(SegmentVowelTone(a->tonedFinal), SegmentVowelTone(b->tonedFinal), /*strict=*/false);
}

}  // namespace

std::optional<SyllableParts> SplitSyl2ConstVowel(const std::string& text) {
    const std::string syllable = ToUpper(text);
    const size_t split = LeadingInitial(syllable).size();
    if (split > 0 && kVowelLetters.find(syllable[split]) == std::string_view::npos) {
        return std::nullopt;
    }
    return SyllableParts{syllable.substr(0, split), syllable.substr(split)};
}

TonedText SegmentVowelTone(const std::string& text) {
    const size_t lastLetter = text.find_last_not_of("0123456789");
    if (lastLetter == std::string::npos || lastLetter + 1 == text.size()) {
        return {};
    }
    const int tone = text[lastLetter + 1] - '0';
    if (tone > kNeutralTone) {
        return {};
    }
    return {text.substr(0, lastLetter + 1), tone == 0 ? kNeutralTone : tone};
}

bool VowelToneCmp(const TonedText& a, const TonedText& b, bool strict) {
    return a.tone == b.tone && (strict ? a.text == b.text : FuzzyFinal(a.text) == FuzzyFinal(b.text));
}

bool ComparePy(const std::string& a, const std::string& b) {
    const std::vector<std::string> first = Pieces(a, " ");
    const std::vector<std::string> second = Pieces(b, " ");
    return std::equal(first.begin(), first.end(), second.begin(), second.end(), SoundTheSame);
}

}  // namespace DodazOreduz::Speech::Utils
