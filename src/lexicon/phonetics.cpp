#include "lexicon/phonetics.h"

#include "utils/string_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

// A spelling stands before those that it begins with.
constexpr std::string_view kInitials[] = {"CH", "SH", "ZH", "B", "C", "D", "F", "G", "H", "J", "K", "L",
                                          "M",  "N",  "P",  "Q", "R", "S", "T", "W", "X", "Y", "Z"};
constexpr std::string_view kFinals[] = {"ANG", "ENG", "ING", "ONG", "AI", "AN", "AO", "EI", "EN", "ER", "IE", "IN",
                                        "IU",  "OU",  "UI",  "UN",  "VE", "VN", "A",  "E",  "I",  "O",  "U",  "V"};
constexpr std::string_view kEngVowels[] = {"AA", "AO", "UH", "EY", "UW", "AE", "IY",
                                           "AH", "ER", "AW", "OW", "EH", "AY"};

template <size_t Count>
std::string_view Leading(const std::string_view (&table)[Count], std::string_view text) {
    for (const std::string_view entry : table) {
        if (StartsWith(text, entry)) {
            return entry;
        }
    }
    return {};
}

}  // namespace

std::string_view LeadingInitial(std::string_view pinyin) {
    return Leading(kInitials, pinyin);
}

std::string_view LeadingFinal(std::string_view pinyin) {
    return Leading(kFinals, pinyin);
}

bool StartsWithEngVowel(std::string_view phone) {
    return !Leading(kEngVowels, phone).empty();
}

bool EndsWithDigit(std::string_view phone) {
    return !phone.empty() && phone.back() >= '0' && phone.back() <= '9';
}

}  // namespace DodazOreduz::Speech::Utils
