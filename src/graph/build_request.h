#pragma once

#include <optional>

#include "dodaz_asr/lexicon_info.h"
#include "graph/fst_maker_wrapper.h"
#include "graph/fst_params.h"

// What a LexiconInfo means for a build. An enrolment (`mEnroll`) brings its own words and settings; any other request
// builds its scene's grammar with the scene's settings. The host's paths and names are joined as they are.
namespace DodazOreduz::Speech::Asr {

// All empty for a scene that has no grammar. An enrolment may turn on the packed resource names, for good.
ResPathInfo GetResPath(const LexiconInfo& info);

// All flags are false if the scene's configuration cannot be loaded.
FstParams GetParameter(const LexiconInfo& info);

// A grammar's words come from `mUpdateText`, which may be empty:
//     {"lexicon": {"<name>": ["word", ...]}, "lexicon_attr": {"<name>": {"support_fuzzy_matching": true}}}
// Fails on other JSON types than these, and on a slot of 100,000 words or more.
std::optional<SlotWordList> PrepareWords(const LexiconInfo& info, bool perPrnWords);

// Also makes the folder.
std::optional<FstPathInfo> GetFstPath(const LexiconInfo& info);

}  // namespace DodazOreduz::Speech::Asr
