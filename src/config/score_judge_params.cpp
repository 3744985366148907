#include "config/score_judge_params.h"

namespace DodazOreduz::Speech::Asr {

ScoreJudgeParams ScoreJudgeParams::operator+(const ScoreJudgeParams& delta) const {
    using P = ScoreJudgeParams;
    ScoreJudgeParams sum;
    for (int P::*count : {&P::repeat_chunk_num_thres_, &P::tgt_words_unconf_phone_num_thres_,
                          &P::tgt_words_unconf_phone_num_relative_thres_}) {
        // Both terms come from outside, so the sum may wrap but must not overflow.
        sum.*count = static_cast<int>(static_cast<int64_t>(this->*count) + delta.*count);
    }
    for (float P::*confidence : kTargetConfidences) {
        sum.*confidence = this->*confidence + delta.*confidence;
    }
    sum.dynamic_word_conf_thres_ = sum.tgt_words_word_conf_thres_;
    return sum;
}

}  // namespace DodazOreduz::Speech::Asr
