/*
 * Turns a phrase and its pinyin into the annotated text and the phone ids of a pruning request.
 * Characters and syllables are paired by position; each syllable becomes toned phones through one
 * table, and the joined phones of the whole phrase become ids through another. Both tables are
 * read from disk on each call, and input that does not fit them ends in an exception.
 */
#include "pronunciation.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

using Strings = std::vector<std::string>;
using Table = std::map<std::string, Strings>;

Strings WordsOf(const std::string& text) {
    std::istringstream words(text);
    return {std::istream_iterator<std::string>(words), {}};
}

// The other words of each line, by its first.
Table ReadTable(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    Table table;
    for (std::string line; std::getline(file, line);) {
        // A line with fewer than two words is skipped, so no entry has an empty list and front()
        // can be called on each. Of lines with the same first word, emplace keeps the earliest.
        if (const Strings words = WordsOf(line); words.size() > 1) {
            table.emplace(words.front(), Strings(words.begin() + 1, words.end()));
        }
    }
    return table;
}

// The common Chinese characters take three bytes of UTF-8, the first of them in this range.
Strings CharactersOf(const std::string& phrase) {
    constexpr size_t kBytes = 3;
    Strings characters;
    for (size_t i = 0; i < phrase.size(); i += kBytes) {
        // The bytes of 好 are E5 A5 BD: E5 lies in the range, and the next character starts three
        // bytes on. ASCII letters and spaces lie below it and are refused.
        const auto first = static_cast<unsigned char>(phrase[i]);
        if (first < 0xE4 || first > 0xE9 || i + kBytes > phrase.size()) {
            throw std::runtime_error("the phrase must consist of Chinese characters");
        }
        characters.push_back(phrase.substr(i, kBytes));
    }
    return characters;
}

// The phones of the initial, then those of the final, which carry the tone: "hao3" is HH AW3.
Strings PhonesOf(const std::string& syllable, const Table& units) {
    std::string letters = syllable.substr(0, syllable.size() - 1);
    std::transform(letters.begin(), letters.end(), letters.begin(), [](unsigned char c) { return std::toupper(c); });
    const char tone = syllable.back() == '0' ? '5' : syllable.back();
    // For "hao3" the letters are HAO and the split is 1, which gives H and AO. A syllable that
    // begins with a vowel has split 0 and needs no initial. One without a vowel has an empty
    // final, which is never a key of the table, and is refused.
    const size_t split = std::min(letters.find_first_of("AEIOUV"), letters.size());
    const auto initial = units.find(letters.substr(0, split));
    const auto final = units.find(letters.substr(split));
    if (tone < '1' || tone > '5' || (split > 0 && initial == units.end()) || final == units.end()) {
        throw std::runtime_error("\"" + syllable + "\" is not a pinyin syllable with a tone from 1 to 5");
    }
    Strings phones = split > 0 ? initial->second : Strings();
    for (const std::string& phone : final->second) {
        phones.push_back(phone + tone);
    }
    return phones;
}

// The model tells a phone at the beginning of a word from one inside it, at its end or on its own.
std::string WithPosition(const Strings& phones, size_t i) {
    // The whole phrase counts as one word: "hao3" alone gives HH_B and AW3_E, but in a longer
    // phrase only the first phone gets _B and only the last _E.
    const bool last = i + 1 == phones.size();
    return phones[i] + (i == 0 ? (last ? "_S" : "_B") : (last ? "_E" : "_I"));
}

}  // namespace

Pronunciation Pronounce(const std::string& phrase, const std::string& syllables, const std::string& dictDir) {
    const Strings characters = CharactersOf(phrase);
    const Strings readings = WordsOf(syllables);
    if (readings.size() != characters.size()) {
        throw std::runtime_error("the phrase has " + std::to_string(characters.size()) +
                                 " characters, but the pinyin " + std::to_string(readings.size()) + " syllables");
    }
    const Table units = ReadTable(dictDir + "/pinyin2cmu");
    const Table ids = ReadTable(dictDir + "/phones.txt");

    Pronunciation result;
    Strings phones;
    for (size_t i = 0; i < characters.size(); ++i) {
        result.pinyin += (i == 0 ? "" : "^") + characters[i] + "(" + readings[i] + ")";
        const Strings more = PhonesOf(readings[i], units);
        phones.insert(phones.end(), more.begin(), more.end());
    }
    // The ids have to wait until all syllables are joined, since a phone's suffix depends on its
    // place in the phrase.
    for (size_t i = 0; i < phones.size(); ++i) {
        const auto id = ids.find(WithPosition(phones, i));
        if (id == ids.end()) {
            throw std::runtime_error("the model has no phone " + phones[i]);
        }
        result.phoneIds.push_back(std::stoi(id->second.front()));
    }
    return result;
}
