/*
 * Builds the lexicon transducer as loops through one shared state: each pronunciation leaves
 * kLoopState and returns to it directly or by way of silence. MakeFstL fixes the ids of the
 * disambiguation symbols first, then adds the shared states, the word chains and the pass-through
 * loop, and sorts last. The homophone symbols keep equal phone strings apart, without which the
 * composed graph could not be determinized.
 */
#include "graph/lexicon_fst.h"

#include <fst/vector-fst.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "graph/fst_utils.h"
#include "lexicon/text_lines.h"
#include "toolkit/fstext/fst_ops.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Arc = fst::StdArc;

constexpr int kEpsilon = 0;
constexpr float kSilenceProbability = 0.5F;
// Costs are negative natural logarithms; at a probability of 0.5 both come to about 0.693.
const float kSilenceCost = -std::log(kSilenceProbability);
const float kNoSilenceCost = -std::log(1 - kSilenceProbability);

// The states that all words share.
enum FstState {
    kStartState,
    kLoopState,      // Between words; the only final state.
    kSilState,       // After a word that silence follows.
    kDisambigState,  // After that silence.
    kSharedStates,
};

// The most words that share one pronunciation; 0 if none is shared.
int GetHomophoneCount(const Vocabulary& words) {
    size_t most = 0;
    for (const auto& [prn, homophones] : words.PrnWords()) {
        most = std::max(most, homophones.size());
    }
    return most > 1 ? static_cast<int>(most) : 0;
}

void WriteInitialArcs(int silPhone, int silDisambig, fst::StdVectorFst& lexicon) {
    // The enum values serve as state ids. This holds only if `lexicon` has no states yet, as
    // OpenFst numbers them from 0.
    lexicon.AddStates(kSharedStates);
    lexicon.SetStart(kStartState);
    lexicon.SetFinal(kLoopState, 0);
    lexicon.AddArc(kStartState, Arc(kEpsilon, kEpsilon, kNoSilenceCost, kLoopState));
    lexicon.AddArc(kStartState, Arc(silPhone, kEpsilon, kSilenceCost, kDisambigState));
    // The cost of silence was paid on the arc into kSilState, so this arc is free.
    lexicon.AddArc(kSilState, Arc(silPhone, kEpsilon, 0, kDisambigState));
    lexicon.AddArc(kDisambigState, Arc(silDisambig, kEpsilon, 0, kLoopState));
}

// A chain from the loop state that writes the word at once, and ends either before silence or without it.
void WriteChain(const std::vector<int>& inputs, int word, fst::StdVectorFst& lexicon) {
    int state = kLoopState;
    // Inputs 5 7 make one new state: 5 leads there and writes the word, then 7 leaves it twice
    // with epsilon, to kLoopState and to kSilState. `inputs` must not be empty, as back() is read
    // below.
    for (size_t i = 0; i + 1 < inputs.size(); ++i) {
        const int next = lexicon.AddState();
        lexicon.AddArc(state, Arc(inputs[i], word, 0, next));
        state = next;
        word = kEpsilon;
    }
    lexicon.AddArc(state, Arc(inputs.back(), word, kNoSilenceCost, kLoopState));
    lexicon.AddArc(state, Arc(inputs.back(), word, kSilenceCost, kSilState));
}

void WriteArcs(const Vocabulary& words, const PhoneTable& phones, const std::vector<int>& disambigPhones,
               fst::StdVectorFst& lexicon) {
    // The keys are views of the pronunciations being looped over, so those strings must outlive
    // the map.
    std::unordered_map<std::string_view, int> homophonesSeen;
    for (const auto& [word, prns] : words.WordPrns()) {
        for (const std::string& prn : prns) {
            std::vector<int> inputs;
            for (const std::string& phone : Utils::Pieces(prn, " ")) {
                inputs.push_back(phones.ids.at(phone));
            }
            // The unknown word is tested first, so its pronunciation is not looked up with at()
            // and gets no symbol.
            if (word != GraphToken::kUnknownWord && words.PrnWords().at(prn).size() > 1) {
                // Counting starts at 1, because index 0 is "#0": the first of two homophones takes
                // index 1, the second 2.
                inputs.push_back(disambigPhones[++homophonesSeen[prn]]);
            }
            WriteChain(inputs, words.Id(word), lexicon);
        }
    }
}

}  // namespace

std::vector<int> MakeFstL(const Vocabulary& words, const PhoneTable& phones, fst::StdVectorFst& lexicon) {
    constexpr int kBackoffAndSilenceSymbols = 2;
    // With a maxId of 100 and at most three homophones, the ids are 101 for "#0", 102 to 104 for
    // homophones and 105 for silence. Without homophones, just 101 and 102 remain.
    std::vector<int> disambigPhones(GetHomophoneCount(words) + kBackoffAndSilenceSymbols);
    std::iota(disambigPhones.begin(), disambigPhones.end(), phones.maxId + 1);

    WriteInitialArcs(phones.ids.at(FstUtils::kSilPhone), disambigPhones.back(), lexicon);
    WriteArcs(words, phones, disambigPhones, lexicon);
    kaldi::AddSelfLoops(&lexicon, {disambigPhones.front()}, {words.Id(GraphToken::kBackoff)});
    // Sorted once the last arc is in, for MakeFstLG matches these output labels with the grammar's
    // input.
    kaldi::ArcSortByOutput(&lexicon);
    return disambigPhones;
}

}  // namespace DodazOreduz::Speech::Asr
