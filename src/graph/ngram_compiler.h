#pragma once

#include <fst/fst-decl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace fst {
class SymbolTable;
}

namespace DodazOreduz::Speech::Asr {

struct NGram {
    std::vector<int> words;  // Oldest first: the history, then the predicted word.
    float logProb = 0;
    float backoff = 0;
};

struct NGramFlags {
    bool highestOrder = false;  // The n-gram leads to the history without its oldest word.
    bool addBackoff = false;    // If that history's state is new, it gets a back-off arc.
    bool stateOnly = false;     // Only that state is made, not the n-gram's arc.
};

// Turns the n-grams of a back-off language model into an acceptor with one state for each history.
// Back-off arcs read "#0". A history holds at most three words, with ids below 2^21.
class NGramCompiler {
public:
    // Both must outlive the compiler, and the table must hold "<eps>", "<s>", "</s>" and "#0".
    bool InitNGram(fst::StdVectorFst* graph, const fst::SymbolTable* words);

    // Lower orders come first: an n-gram whose history has no state yet is logged and skipped.
    void ConsumeNgram(const NGram& ngram, NGramFlags flags);

private:
    // The words of a history in 21 bits each, the oldest lowest.
    using OptimizedHistKey = uint64_t;

    int AddStateWithBackoff(OptimizedHistKey key, float weight, bool withBackoff);
    void CreateBackoff(OptimizedHistKey key, int state, float weight);

    fst::StdVectorFst* mGfst = nullptr;
    std::unordered_map<OptimizedHistKey, int> mHistoryStates;
    int mFinalState = 0;
    int mEpsId = 0;
    int mBosId = 0;
    int mEosId = 0;
    int mDisambigId = 0;
};

}  // namespace DodazOreduz::Speech::Asr
