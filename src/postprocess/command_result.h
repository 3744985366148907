#pragma once

#include <string>

#include "postprocess/kaldi_score_matcher.h"

// The final results of the command scenes.
namespace DodazOreduz::Speech::Asr {

// {"result_type": "raw", "result": [{"word": ..., "confidence": ...}]}
std::string CommandResult(const MatchedWord& command);

// {"result_type": "unconfident"}
std::string UnconfidentCommandResult();

}  // namespace DodazOreduz::Speech::Asr
