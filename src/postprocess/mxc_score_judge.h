#pragma once

#include "postprocess/score_judge.h"

namespace DodazOreduz::Speech::Asr {

// Whether the host has switched cloud reports on and given thresholds for them.
inline bool IsCloudReportConfigured(const ScoreJudgeParams& reportSet) {
    return reportSet.cloud_switch_ && !reportSet.cloud_thres_.empty();
}

// The judge of scenes 405 and 407. Words take their phone thresholds from the hot-word lists and their report
// thresholds from the cloud list; the last row of a list serves all further words.
class MXCScoreJudge : public ScoreJudge {
public:
    using ScoreJudge::ScoreJudge;

    int GetUnconfNumThres(const Word& word) const override;
    float GetConfThres(uint32_t wordId, uint32_t unconfNum) const override;
    float GetMidConfThres() const override;
    bool HandleSpecialPhonemes(int frames, int32_t phone) const override;
    bool IsReportParamsConf() const override { return IsCloudReportConfigured(mReportSet); }
    bool GetUserDefinedThres(HotWordThres& thres, const Word& word) const override;

private:
    // In the report pass, replaces `thres` with the word's cloud threshold if it has one.
    void GetReportConfThres(uint32_t wordId, float& thres) const;
};

}  // namespace DodazOreduz::Speech::Asr
