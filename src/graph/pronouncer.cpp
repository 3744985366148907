/*
 * Turns a list of sub-words into positions, each holding the alternative phone strings for one run
 * of characters, digits or letters. GetWordSp sends a run by its type to a chain of lookups: a
 * dictionary entry for the whole Chinese word is preferred to composing it from characters, while
 * letters may collect spelled-out, pinyin and English readings together. The composing steps share
 * one pattern: gather the alternatives of each part, let SampleCombinations choose sets of
 * indexes, and join what Pick takes. The methods change no member, so results depend on the
 * arguments, the options and the dictionaries.
 */
#include "graph/pronouncer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "graph/combinations.h"
#include "graph/fst_utils.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Strings = std::vector<std::string>;
using Utils::SubWordType;

constexpr char kLogTag[] = "FstMaker";

// Alternatives multiply with length: ten characters with two readings each would already give 1024
// readings.
constexpr size_t kSampleLimit = 100;
// Spelled-out words are short, so only a strange dictionary gets here.
constexpr size_t kSpellingSampleLimit = 10000;
constexpr size_t kMinAbbreviationLetters = 2;
constexpr size_t kMaxAbbreviationLetters = 5;

constexpr const char* kDigitNames[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Enrolment phrases of two words, which are also accepted with a pause between the words alone.
// The strings are written in an acoustic model's phones; none is listed at present.
struct PausedPhrase {
    // Compared as a whole with a reading that has silence between all its syllables, so it must be
    // spaced exactly as LinkPhonemes writes it.
    std::string_view everySyllable;
    std::string_view betweenWords;
};
constexpr std::array<PausedPhrase, 0> kPausedPhrases{};

// The silence constant has to begin with its own space, since here and in InsertSilForEng only the
// space after it is supplied.
std::string LinkPhonemes(const Strings& syllables, bool withSilence) {
    return Utils::Join(syllables, withSilence ? std::string(GraphToken::kSpacedSilence) + " " : " ");
}

// "(zhong1)^(guo2)"
std::string LinkPinyin(const Strings& syllables) {
    return "(" + Utils::Join(syllables, ")^(") + ")";
}

// Needs one index for each list: the combination {1, 0} takes the second entry of the first list
// and the first entry of the second.
Strings Pick(const std::vector<Strings>& alternatives, const Combination& combination) {
    Strings picked;
    for (size_t i = 0; i < alternatives.size(); ++i) {
        picked.push_back(alternatives[i][combination[i]]);
    }
    return picked;
}

// Digits and letters keep their written form as the spelling of every candidate, however they are
// said. Without pronunciations the position is empty, which GetWordSp takes as failure for
// letters.
WordPosition SpelledAs(const std::string& text, const Strings& prns) {
    WordPosition position;
    for (const std::string& prn : prns) {
        position.push_back({prn, text});
    }
    return position;
}

bool HasAbbreviationLength(const std::string& letters) {
    return letters.size() >= kMinAbbreviationLetters && letters.size() <= kMaxAbbreviationLetters;
}

// The additions arrive sorted and without repeats among themselves, but are not compared with what
// the list already holds.
void Append(const std::set<std::string>& more, Strings& prns) {
    prns.insert(prns.end(), more.begin(), more.end());
}

}  // namespace

// Positions are appended as the runs are met, so after a false return the vector still holds those
// made so far, the empty one included.
bool Pronouncer::GetWordSp(const Utils::SubWords& subWords, std::vector<WordPosition>& positions) const {
    for (size_t i = 0; i < subWords.size(); ++i) {
        std::u16string text = subWords[i].text;
        switch (subWords[i].type) {
            case SubWordType::kChinese:
                // The dictionary is asked for the joined text, so neighbouring Chinese sub-words
                // must be merged before the lookup. The inner loop moves `i` to the last one
                // merged: two Chinese sub-words and one of letters give two positions.
                while (i + 1 < subWords.size() && subWords[i + 1].type == SubWordType::kChinese) {
                    text += subWords[++i].text;
                }
                positions.push_back(GetChnWordPronunciation(text));
                break;
            case SubWordType::kDigits:
                positions.push_back(GetDigitPronunciation(text));
                break;
            case SubWordType::kLetters: {
                const std::string letters = FstUtils::ToUtf8(text);
                positions.push_back(SpelledAs(letters, GetAlphabetWordPronunciation(letters)));
                if (positions.back().empty()) {
                    ASR_LOGE("cannot gen pronunciation for this word");
                    return false;
                }
                break;
            }
            default:
                // An empty position keeps the result in step with the sub-words.
                positions.emplace_back();
        }
    }
    return true;
}

// Reads by characters even if the dictionary has the whole word. The phones are joined before
// counting because one syllable's entry may hold several phones.
unsigned Pronouncer::GetMaxPhoneNum(const std::u16string& text) const {
    size_t most = 0;
    for (const ChnReading& reading : GenChnOovPhonemes(text)) {
        most = std::max(most, CountPhones(LinkPhonemes(reading.phones, false)));
    }
    return static_cast<unsigned>(most);
}

// An entry for the whole word wins, as it fixes the reading of each character; characters are
// combined freely only without one.
WordPosition Pronouncer::GetChnWordPronunciation(const std::u16string& text) const {
    const std::vector<ChnReading> readings =
        mTrie.TrieChnWordsExist(text) ? GetChnDictPhonemes(text) : GenChnOovPhonemes(text);
    WordPosition position;
    for (const ChnReading& reading : readings) {
        position.push_back({LinkPhonemes(reading.phones, false), LinkPinyin(reading.pinyin)});
    }
    if (!mOptions.insertSil) {
        return position;
    }
    // A second pass puts all the unpaused candidates before the paused ones. Both kinds have the
    // same spelling, since silence is not written.
    for (const ChnReading& reading : readings) {
        const Candidate paused{LinkPhonemes(reading.phones, true), LinkPinyin(reading.pinyin)};
        position.push_back(paused);
        for (const PausedPhrase& phrase : kPausedPhrases) {
            if (paused.phones == phrase.everySyllable) {
                position.push_back({std::string(phrase.betweenWords), paused.spelling});
            }
        }
    }
    return position;
}

// The two searches return parallel lists, so entry i of one belongs to entry i of the other. A
// surplus in the longer list is dropped.
std::vector<Pronouncer::ChnReading> Pronouncer::GetChnDictPhonemes(const std::u16string& text) const {
    const std::vector<Strings> phones = mTrie.TrieChnWordsPhSearch(text);
    const std::vector<Strings> pinyin = mTrie.TrieChnWordsPySearch(text);
    std::vector<ChnReading> readings;
    for (size_t i = 0; i < std::min(phones.size(), pinyin.size()); ++i) {
        readings.push_back({phones[i], pinyin[i]});
    }
    return readings;
}

std::vector<Pronouncer::ChnReading> Pronouncer::GenChnOovPhonemes(const std::u16string& text) const {
    std::vector<Strings> phones;
    std::vector<Strings> pinyin;
    for (const std::u16string& character : Utils::TrieUtils::SplitWordsToWord(text)) {
        if (!mTrie.TrieChnWordsExist(character)) {
            ASR_LOGE("unknow char in word");
            // One unknown character voids the whole word, because a reading must cover all of
            // them.
            return {};
        }
        phones.push_back(mTrie.TrieChnWordPhSearch(character));
        pinyin.push_back(mTrie.TrieChnWordPySearch(character));
        // The combinations are counted on the phones but index the pinyin too, so the lists must
        // be equally long. A missing pinyin becomes an empty string.
        pinyin.back().resize(phones.back().size());  // They differ only in a damaged record.
    }
    std::vector<ChnReading> readings;
    // With 2, 1 and 3 readings for three characters there are 6 combinations. Phones and pinyin
    // are picked by the same one, which keeps each sound with its own spelling.
    for (const Combination& combination : SampleCombinations(CountsOf(phones), Fastest::kLast, kSampleLimit)) {
        readings.push_back({Pick(phones, combination), Pick(pinyin, combination)});
    }
    return readings;
}

// Offers the Chinese readings first, then the English ones. Only the phones of the Chinese
// candidates are kept; their pinyin gives way to the digits as written.
WordPosition Pronouncer::GetDigitPronunciation(const std::u16string& digits) const {
    const std::string text = FstUtils::ToUtf8(digits);
    Strings prns;
    for (const Candidate& chinese : GetChnWordPronunciation(digits)) {
        prns.push_back(chinese.phones);
    }
    const Strings english = GetEngDigitPronunciation(text);
    prns.insert(prns.end(), english.begin(), english.end());
    return SpelledAs(text, prns);
}

// Reads digit by digit, so "12" is "one two" and not "twelve".
Strings Pronouncer::GetEngDigitPronunciation(const std::string& digits) const {
    std::vector<Strings> names;
    for (const char digit : digits) {
        // The text is UTF-8, so a full-width digit is several bytes outside this range and leaves
        // the run without English readings.
        if (digit < '0' || digit > '9') {
            return {};
        }
        names.push_back(mTrie.TrieEngWordPhSearch(kDigitNames[digit - '0']));
    }
    Strings prns;
    for (const Combination& combination : SampleCombinations(CountsOf(names), Fastest::kFirst, kSampleLimit)) {
        prns.push_back(LinkPhonemes(Pick(names, combination), false));
    }
    return prns;
}

// Lookups use lower case, so whether the word was written in capitals must be noted first.
// Capitals of a fitting length are spelled out in addition to the other readings, not instead of
// them.
Strings Pronouncer::GetAlphabetWordPronunciation(const std::string& letters) const {
    const std::string lowered = Utils::ToLower(letters);
    const bool allCapitals = letters == Utils::ToUpper(letters);
    Strings prns;
    if (allCapitals && HasAbbreviationLength(lowered)) {
        Append(GetAbbreviationPronunciation(lowered), prns);
    }
    const Strings asPinyin =
        mOptions.languageType == kLanguageChinese ? GetPinyinWordPronunciation(lowered) : Strings();
    // Only a word that is no pinyin goes through GetWordPrns, with its spelling-out and guessing.
    // One that reads as pinyin gains English readings just from a dictionary entry.
    if (asPinyin.empty()) {
        Append(GetWordPrns(lowered, allCapitals), prns);
        return prns;
    }
    prns.insert(prns.end(), asPinyin.begin(), asPinyin.end());
    if (mTrie.TrieEngWordExist(lowered)) {
        const Strings asEnglish = mTrie.TrieEngWordPhSearch(lowered);
        Append({asEnglish.begin(), asEnglish.end()}, prns);
    }
    return prns;
}

// Letter names are looked up as one-letter English words; if one is missing, nothing is returned.
// Five letters with two names each give 32 combinations, and the set drops those that sound alike.
std::set<std::string> Pronouncer::GetAbbreviationPronunciation(const std::string& letters) const {
    std::vector<Strings> names;
    for (const char c : letters) {
        const std::string letter(1, c);
        if (!mTrie.TrieEngWordExist(letter)) {
            ASR_LOGE("trie eng word error");
            return {};
        }
        names.push_back(mTrie.TrieEngWordPhSearch(letter));
    }
    std::set<std::string> prns;
    for (const Combination& combination : SampleCombinations(CountsOf(names), Fastest::kFirst, kSpellingSampleLimit)) {
        prns.insert(LinkPhonemes(Pick(names, combination), false));
    }
    return prns;
}

// Tones are not written in the letters, so each syllable contributes all its tones: two syllables
// with four tones each give 16 readings, or 32 with the paused variants.
Strings Pronouncer::GetPinyinWordPronunciation(const std::string& letters) const {
    std::vector<Utils::ChineseSyllable> syllables;
    if (!Utils::FuzzyProcess::AnalysisChnSyllable(Utils::ToUpper(letters), syllables)) {
        return {};
    }
    std::vector<Strings> tones;
    tones.reserve(syllables.size());
    for (const Utils::ChineseSyllable& syllable : syllables) {
        tones.push_back(mPinyin.OutPutSyllables(syllable));
    }
    Strings prns;
    for (const Combination& combination : SampleCombinations(CountsOf(tones), Fastest::kFirst, kSampleLimit)) {
        const Strings picked = Pick(tones, combination);
        prns.push_back(LinkPhonemes(picked, false));
        // A single syllable has no gap, so a paused variant would only repeat the plain one.
        if (mOptions.insertSil && picked.size() > 1) {
            prns.push_back(LinkPhonemes(picked, true));
        }
    }
    return prns;
}

// Tries the dictionary, then the letter names, then a guess from the spelling. Capitals skip the
// letter names because GetAlphabetWordPronunciation has already tried them where the length fits.
std::set<std::string> Pronouncer::GetWordPrns(const std::string& letters, bool allCapitals) const {
    std::set<std::string> prns;
    if (mTrie.TrieEngWordExist(letters)) {
        for (const std::string& prn : mTrie.TrieEngWordPhSearch(letters)) {
            prns.insert(prn);
            // The dictionary's own pronunciation stays in the set; both branches only add a
            // variant beside it.
            if (mOptions.languageType == kLanguageEnglish) {
                InsertSilForEng(prn, prns);
            } else {
                prns.insert(Utils::FuzzyProcess::MapEngVowelToChn(prn));
            }
        }
    } else if (!allCapitals && HasAbbreviationLength(letters)) {
        prns = GetAbbreviationPronunciation(letters);
    } else {
        mFuzzy.GetEngOovPron(letters, prns);
    }
    return prns;
}

// People pause after an opening "hey" or "hi": a phone of two letters, then AY or EY.
void Pronouncer::InsertSilForEng(const std::string& prn, std::set<std::string>& prns) const {
    // Two letters and a space come before it. In "HH EY S IH" the second phone ends at index 5,
    // and the silence goes in there, before the space. With fewer than three phones no space is
    // found and nothing is added.
    constexpr size_t kSecondPhoneAt = 3;
    const size_t secondPhoneEnd = prn.find(' ', kSecondPhoneAt);
    if (!mOptions.insertSil || secondPhoneEnd == std::string::npos) {
        return;
    }
    // Only two characters are compared, so a digit after the vowel does not matter. After a first
    // phone of one letter, as in "B AY T", this yields "Y " and does not match.
    const std::string vowel = prn.substr(kSecondPhoneAt, 2);
    if (vowel == "AY" || vowel == "EY") {
        prns.insert(std::string(prn).insert(secondPhoneEnd, GraphToken::kSpacedSilence));
    }
}

}  // namespace DodazOreduz::Speech::Asr
