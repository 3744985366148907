#include "postprocess/phone_score_judge.h"

#include <cstddef>

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr int kMaxUnstretchedFrames = 12;
constexpr uint32_t kPenaltyNum = 2;  // `eng_params_` begins with the penalties for one and for two phones.

}  // namespace

int PhoneScoreJudge::GetUnconfNumThres(const Word& word) const {
    if (!word.isTarget) {
        return mMainSet.aux_words_unconf_phone_num_thres_;
    }
    if (HotWordThres own; GetUserDefinedThres(own, word)) {
        return static_cast<int>(own.unconfPhoneNum);
    }
    return ActiveSet().tgt_words_unconf_phone_num_thres_;
}

float PhoneScoreJudge::GetConfThres(uint32_t wordId, uint32_t unconfNum) const {
    float thres = CommonConfThres();
    if (HotWordThres own; GetUserDefinedThres(own, {static_cast<int32_t>(wordId), true})) {
        thres = mMatchInfo.isFinal ? own.finalWord : own.word;
    }
    if (unconfNum >= 1 && unconfNum <= kPenaltyNum) {
        thres += mMainSet.eng_params_[unconfNum - 1];
    }
    return thres;
}

bool PhoneScoreJudge::HandleSpecialPhonemes(int frames, int32_t phone) const {
    return IsStretchableEnglishPhone(phone) && frames > kMaxUnstretchedFrames;
}

bool PhoneScoreJudge::GetUserDefinedThres(HotWordThres& thres, const Word& word) const {
    const auto row = static_cast<size_t>(word.id);
    if (row >= mMainSet.mode_hotword_thres_.size()) {
        return false;
    }
    thres = mMainSet.mode_hotword_thres_[row];
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
