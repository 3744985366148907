#pragma once

#include <string>

#include "postprocess/nnet2_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// Scene 6: the final result is the last phrase that matched, under its usual spelling, if it also reaches the
// threshold that this phrase has to itself.
class TavixPostProcessor : public Nnet2PostProcessor {
private:
    void GenerateResult(std::string& out) override;

    // Gives a variant the spelling of its phrase. False if the answer is not to be trusted.
    bool AcceptAnswer(MatchedWord& answer) const;

    // False for a phrase without a threshold of its own.
    bool GetAnswerConfidence(const std::string& phrase, float& thres) const;
};

}  // namespace DodazOreduz::Speech::Asr
