#pragma once

#include <fst/fst-decl.h>

#include <set>
#include <string>

#include "graph/fst_params.h"
#include "graph/vocabulary.h"
#include "graph/word_roles.h"

// G, the acceptor of word sequences: a back-off bigram model with fixed probabilities. Back-off arcs read "#0".
// The vocabulary must be complete, with "<UNK>", "#0", "<s>" and "</s>".
namespace DodazOreduz::Speech::Asr {

// Favours each slot word alone, and the pairs of words that the grammar's `bigrams` of slots allow.
// Takes about two million such pairs at most; the bigrams with the fewest come first.
bool MakeFstG(const Vocabulary& words, const SlotWordRoles& roles, const std::set<std::string>& bigrams,
              const FstParams& params, fst::StdVectorFst& grammar);

// Favours a solo word alone, and an enrolled word with an optional prefix word and an optional suffix word.
bool MakeFstG(const Vocabulary& words, const KeywordRoles& roles, const FstParams& params, fst::StdVectorFst& grammar);

}  // namespace DodazOreduz::Speech::Asr
