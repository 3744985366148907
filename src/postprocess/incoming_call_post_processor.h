#pragma once

#include <string>

#include "postprocess/command_result.h"
#include "postprocess/nnet2_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// Scene 1: the final result is the last command that matched.
class IncomingCallPostProcessor : public Nnet2PostProcessor {
private:
    void GenerateResult(std::string& out) override {
        out = mMatchedWords.empty() ? UnconfidentCommandResult() : CommandResult(mMatchedWords.back());
    }
};

}  // namespace DodazOreduz::Speech::Asr
