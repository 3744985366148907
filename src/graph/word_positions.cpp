/*
 * Builds whole-word candidates from the candidates of a word's parts. CutPrnsList bounds the
 * number of combinations, GetMixPrns then forms all that are left, and AddBies marks the phones of
 * each joined result.
 */
#include "graph/word_positions.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "graph/combinations.h"
#include "graph/fst_utils.h"
#include "lexicon/text_lines.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kPartSeparator[] = "^";

}  // namespace

size_t CountPhones(const std::string& phones) {
    return Utils::Pieces(phones, " ").size();
}

Utils::SubWords PronounceableRuns(const std::u16string& text) {
    Utils::SubWords runs;
    Utils::FuzzyProcess::SplitIntoSubWords(text, runs);
    Utils::FuzzyProcess::RemoveNonUseWordsCase(runs);
    return runs;
}

// Chinese and digits join directly, and a separator stands wherever letters touch another run:
// "打开5" stays as it is, while "打开wifi5" becomes "打开^wifi^5".
std::string LinkWords(const Utils::SubWords& subWords) {
    const auto isLetters = [&subWords](size_t i) { return subWords[i].type == Utils::SubWordType::kLetters; };
    std::string word;
    for (size_t i = 0; i < subWords.size(); ++i) {
        if (i > 0 && (isLetters(i) || isLetters(i - 1))) {
            word += kPartSeparator;
        }
        word += FstUtils::ToUtf8(subWords[i].text);
    }
    return word;
}

void CutPrnsList(std::vector<WordPosition>& positions, size_t limit) {
    std::vector<size_t> counts = CountsOf(positions);
    // Halving the largest count spreads the loss: 8 and 4 candidates with a limit of 10 become 4
    // and 4, then 2 and 4. With a limit of at least 1 no position is emptied, as the largest count
    // is above 1 whenever the loop runs.
    while (CountCombinations(counts) > limit) {
        *std::max_element(counts.begin(), counts.end()) /= 2;
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        WordPosition kept;
        // Takes candidates at even steps instead of the first ones: 2 out of 8 are those at 0 and
        // 4. The step is at least 1, so none is moved from twice.
        for (size_t k = 0; k < counts[i]; ++k) {
            kept.push_back(std::move(positions[i][k * (positions[i].size() / counts[i])]));
        }
        positions[i] = std::move(kept);
    }
}

std::vector<Candidate> GetMixPrns(const std::vector<WordPosition>& positions) {
    // Nothing is thinned here, so the positions should have gone through CutPrnsList if their
    // product can be large.
    constexpr size_t kAll = std::numeric_limits<size_t>::max();
    std::vector<Candidate> words;
    for (const Combination& combination : SampleCombinations(CountsOf(positions), Fastest::kLast, kAll)) {
        std::vector<std::string> phones;
        std::vector<std::string> spellings;
        for (size_t i = 0; i < positions.size(); ++i) {
            phones.push_back(positions[i][combination[i]].phones);
            spellings.push_back(positions[i][combination[i]].spelling);
        }
        // The marks are added after joining because they tell the place in the whole word, not in
        // its part.
        Candidate word{AddBies(Utils::Join(phones, " ")), Utils::Join(spellings, kPartSeparator)};
        if (!word.phones.empty()) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

// "zh ong g uo" becomes "zh_B ong_I g_I uo_E", and a lone "a" becomes "a_S". Empty input stays
// empty, which GetMixPrns relies on to drop silent words.
std::string AddBies(const std::string& phones) {
    std::vector<std::string> marked = Utils::Pieces(phones, " ");
    for (size_t i = 0; i < marked.size(); ++i) {
        const bool last = i + 1 == marked.size();
        if (i == 0) {
            marked[i] += last ? "_S" : "_B";
        } else {
            marked[i] += last ? "_E" : "_I";
        }
    }
    return Utils::Join(marked, " ");
}

}  // namespace DodazOreduz::Speech::Asr
