/*
 * Grows a grammar graph one n-gram at a time, with a map from packed histories to states as its
 * memory. InitNGram must succeed before the first ConsumeNgram. An n-gram's arc runs from the
 * state of its history to that of the history it leads to, or to the final state for "</s>".
 */
#include "graph/ngram_compiler.h"

#include <fst/vector-fst.h>

#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "NGramCompiler";
constexpr int kBitsPerWord = 21;

template <typename Iterator>
uint64_t PackHistory(Iterator oldest, Iterator end) {
    uint64_t key = 0;
    while (end != oldest) {
        // Goes from newest to oldest, so the oldest word ends in the low bits: ids 3 then 5 give 5
        // << 21 | 3. A right shift by 21 then leaves 5, the history without its oldest word.
        key = (key << kBitsPerWord) | static_cast<uint64_t>(*--end);
    }
    return key;
}

}  // namespace

bool NGramCompiler::InitNGram(fst::StdVectorFst* graph, const fst::SymbolTable* words) {
    if (graph == nullptr || words == nullptr) {
        ASR_LOGE("init ngram failed, invalid params");
        return false;
    }
    mGfst = graph;
    // Key 0 is the empty history. Its state must exist from the start: unigrams leave from it, and
    // the search in CreateBackoff ends there at the latest.
    mHistoryStates = {{0, mGfst->AddState()}};
    mFinalState = mGfst->AddState();
    mGfst->SetFinal(mFinalState, fst::TropicalWeight::One());
    mEpsId = static_cast<int>(words->Find(GraphToken::kEpsilon));
    mBosId = static_cast<int>(words->Find(GraphToken::kSentenceStart));
    mEosId = static_cast<int>(words->Find(GraphToken::kSentenceEnd));
    mDisambigId = static_cast<int>(words->Find(GraphToken::kBackoff));
    return true;
}

void NGramCompiler::ConsumeNgram(const NGram& ngram, NGramFlags flags) {
    const std::vector<int>& words = ngram.words;
    if (words.empty()) {
        ASR_LOGE("ngram words is empty");
        return;
    }
    const auto history = mHistoryStates.find(PackHistory(words.begin(), words.end() - 1));
    if (history == mHistoryStates.end()) {
        ASR_LOGE("skipped, no parent (n-1)-gram exists");
        return;
    }
    int source = history->second;
    const int word = words.back();

    int destination = mFinalState;
    if (word != mEosId) {
        // Below the highest order, 3 5 leads to the history 3 5; at the highest, 3 5 7 leads to 5
        // 7.
        const OptimizedHistKey key = PackHistory(words.begin() + (flags.highestOrder ? 1 : 0), words.end());
        destination = AddStateWithBackoff(key, -ngram.backoff, flags.addBackoff);
    }
    float weight = -ngram.logProb;
    // The sentence start is not read as a word: a new start state leads to its history by a free
    // epsilon arc.
    if (word == mBosId) {
        source = mGfst->AddState();
        mGfst->SetStart(source);
        weight = 0;
    }
    if (flags.stateOnly) {
        return;
    }
    const int output = word == mBosId || word == mEosId ? mEpsId : word;
    const int input = word == mEpsId ? mDisambigId : output;
    mGfst->AddArc(source, fst::StdArc(input, output, weight, destination));
}

int NGramCompiler::AddStateWithBackoff(OptimizedHistKey key, float weight, bool withBackoff) {
    const auto [entry, isNew] = mHistoryStates.try_emplace(key);
    // The first n-gram to reach a history decides its back-off weight; for later ones the state
    // exists and their weight is ignored.
    if (isNew) {
        entry->second = mGfst->AddState();
        if (withBackoff) {
            CreateBackoff(key >> kBitsPerWord, entry->second, weight);
        }
    }
    return entry->second;
}

void NGramCompiler::CreateBackoff(OptimizedHistKey key, int state, float weight) {
    // Drops the oldest word until a known history is found: a state for 3 5 7 tries 5 7, then 7,
    // then the empty history.
    while (mHistoryStates.count(key) == 0) {
        key >>= kBitsPerWord;
    }
    mGfst->AddArc(state, fst::StdArc(mDisambigId, 0, weight, mHistoryStates.at(key)));
}

}  // namespace DodazOreduz::Speech::Asr
