#pragma once

#include <string>
#include <vector>

#include "lexicon/fuzzy_process.h"

// From the pronunciations of a word's parts to those of the whole word.
namespace DodazOreduz::Speech::Asr {

// One way to say a word or a part of it.
struct Candidate {
    std::string phones;    // Separated by spaces.
    std::string spelling;  // Chinese as "(zhong1)^(guo2)"; digits and letters as they are written.
};

// The candidates of one run of Chinese characters, digits or letters.
using WordPosition = std::vector<Candidate>;

size_t CountPhones(const std::string& phones);

// The runs of Chinese characters, digits and letters; all else in the text is silent.
Utils::SubWords PronounceableRuns(const std::u16string& text);

// The word as the word table has it, in UTF-8: its sub-words, with '^' around each run of letters.
std::string LinkWords(const Utils::SubWords& subWords);

// Thins out the positions with the most candidates until there are at most `limit` combinations.
void CutPrnsList(std::vector<WordPosition>& positions, size_t limit);

// Every combination as a candidate for the whole word, the last position changing fastest. Phones carry their marks.
std::vector<Candidate> GetMixPrns(const std::vector<WordPosition>& positions);

// Marks each phone's place in its word: "_B" first, "_I" inside, "_E" last, "_S" alone.
std::string AddBies(const std::string& phones);

}  // namespace DodazOreduz::Speech::Asr
