/*
 * Builds the final text from the last entry of mMatchedWords. GenerateResult hands a copy of it to
 * AcceptAnswer, which mends the spelling and then asks GetAnswerConfidence for the engine
 * parameter to compare the score with. No match, or a refused one, gives the unconfident result
 * instead.
 */
#include "postprocess/tavix_post_processor.h"

#include <string_view>

#include "config/local_asr_engine_params.h"
#include "postprocess/command_result.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr std::string_view kPadAnswer = "PAD接听";
constexpr std::string_view kPadAnswerInChinese = "派的接听";
constexpr std::string_view kMobileAnswer = "手机接听";
constexpr std::string_view kMobileAnswerClipped = "手接听";

// With a syllable swallowed, the rest has to be all the clearer.
constexpr float kClippedAnswerThres = 0.35f;

struct AnswerPhrase {
    std::string_view text;
    float CallAnswerParams::*thres;
};

// The two variant spellings are missing here, so AcceptAnswer must replace them before the lookup;
// otherwise they would pass as phrases without a threshold.
constexpr AnswerPhrase kAnswerPhrases[] = {
    {"接听电话", &CallAnswerParams::phone_answer_thres_},     {"挂断电话", &CallAnswerParams::hang_up_thres_},
    {"音箱接听", &CallAnswerParams::speaker_answer_thres_},   {"电视接听", &CallAnswerParams::tv_answer_thres_},
    {"平板接听", &CallAnswerParams::tablet_answer_thres_},    {"语音接听", &CallAnswerParams::voice_answer_thres_},
    {kPadAnswer, &CallAnswerParams::pad_answer_thres_},       {"灵镜接听", &CallAnswerParams::lingjing_answer_thres_},
    {kMobileAnswer, &CallAnswerParams::mobile_answer_thres_},
};

}  // namespace

void TavixPostProcessor::GenerateResult(std::string& out) {
    if (!mMatchedWords.empty()) {
        if (MatchedWord answer = mMatchedWords.back(); AcceptAnswer(answer)) {
            out = CommandResult(answer);
            return;
        }
    }
    out = UnconfidentCommandResult();
}

bool TavixPostProcessor::AcceptAnswer(MatchedWord& answer) const {
    if (answer.text == kPadAnswerInChinese) {
        answer.text = kPadAnswer;
    } else if (answer.text == kMobileAnswerClipped) {
        // A score of exactly 0.35 passes, but a single unconfident phone refuses the clipped form.
        // An accepted one must still reach mobile_answer_thres_ below, so the higher of the two
        // limits decides.
        if (answer.score < kClippedAnswerThres || mUnconfNum > 0) {
            return false;
        }
        answer.text = kMobileAnswer;
    }
    float thres = 0.0f;
    // A phrase that is not in the table is accepted at any score.
    return !GetAnswerConfidence(answer.text, thres) || answer.score >= thres;
}

bool TavixPostProcessor::GetAnswerConfidence(const std::string& phrase, float& thres) const {
    for (const AnswerPhrase& known : kAnswerPhrases) {
        if (phrase == known.text) {
            thres = (*mEngineParams).*known.thres;
            return true;
        }
    }
    return false;
}

}  // namespace DodazOreduz::Speech::Asr
