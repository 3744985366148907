#pragma once

#include <fst/fst-decl.h>

#include <vector>

#include "graph/phone_table.h"
#include "graph/vocabulary.h"

namespace DodazOreduz::Speech::Asr {

// Builds L, from phones to words, with optional silence at the start and after each word. Homophones end in the
// symbols "#1", "#2"..., silence in the one after those, and the grammar's "#0" passes through.
// Returns the ids given to these symbols, which follow the phones' ids. The table must hold every phone in use.
std::vector<int> MakeFstL(const Vocabulary& words, const PhoneTable& phones, fst::StdVectorFst& lexicon);

}  // namespace DodazOreduz::Speech::Asr
