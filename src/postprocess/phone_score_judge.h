#pragma once

#include "postprocess/score_judge.h"

namespace DodazOreduz::Speech::Asr {

// The judge of every scene but 405 and 407. Words take their thresholds from the scene's mode list as far as it
// reaches, and pay a penalty for unconfident phones.
class PhoneScoreJudge : public ScoreJudge {
public:
    using ScoreJudge::ScoreJudge;

    int GetUnconfNumThres(const Word& word) const override;
    float GetConfThres(uint32_t wordId, uint32_t unconfNum) const override;
    float GetMidConfThres() const override { return mMainSet.dynamic_thres_1_; }
    bool HandleSpecialPhonemes(int frames, int32_t phone) const override;
    bool IsReportParamsConf() const override { return mReportSet.repeat_chunk_num_thres_ != ScoreJudgeParams::kUnset; }
    bool GetUserDefinedThres(HotWordThres& thres, const Word& word) const override;
};

}  // namespace DodazOreduz::Speech::Asr
