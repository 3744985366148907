#pragma once

#include <string_view>

// The sounds that both the dictionary builders and the preparation of user words must know.
namespace DodazOreduz::Speech::Utils {

// The initial that upper-case `pinyin` begins with, or nothing. Y and W count as initials.
std::string_view LeadingInitial(std::string_view pinyin);

// The longest simple final that it begins with, or nothing. A final with a medial, such as IANG, is two of them.
std::string_view LeadingFinal(std::string_view pinyin);

// Whether `phone` begins with one of the 13 English vowels (AA, AO, UH, EY, UW, AE, IY, AH, ER, AW, OW, EH, AY).
bool StartsWithEngVowel(std::string_view phone);

// Whether `phone` carries a tone or a stress.
bool EndsWithDigit(std::string_view phone);

}  // namespace DodazOreduz::Speech::Utils
