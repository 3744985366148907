#include "postprocess/score_judge.h"

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "ScoreJudge";

constexpr int32_t kStretchableEnglishPhone = 71;
constexpr size_t kStretchSwitch = 2;  // Its place in `eng_params_`.

}  // namespace

float ScoreJudge::GetPhoneThres(int32_t phone, bool isConsonant, const Word& word) const {
    if (const auto own = mMainSet.phone_thres_.find(phone); own != mMainSet.phone_thres_.end()) {
        return own->second;
    }
    return isConsonant ? GetConsonantPhoneme(word) : GetVowelPhoneme(word);
}

float ScoreJudge::GetVowelPhoneme(const Word& word) const {
    if (!word.isTarget) {
        return mMainSet.aux_words_vowel_phone_conf_thres_;
    }
    if (HotWordThres own; GetUserDefinedThres(own, word)) {
        return mMatchInfo.isFinal ? own.finalVowel : own.vowel;
    }
    const ScoreJudgeParams& set = ActiveSet();
    return mMatchInfo.isFinal ? set.tgt_words_final_vowel_phone_conf_thres_ : set.tgt_words_vowel_phone_conf_thres_;
}

float ScoreJudge::GetConsonantPhoneme(const Word& word) const {
    if (!word.isTarget) {
        return mMainSet.aux_words_consonant_phone_conf_thres_;
    }
    if (HotWordThres own; GetUserDefinedThres(own, word)) {
        return mMatchInfo.isFinal ? own.finalConsonant : own.consonant;
    }
    const ScoreJudgeParams& set = ActiveSet();
    return mMatchInfo.isFinal ? set.tgt_words_final_consonant_phone_conf_thres_
                              : set.tgt_words_consonant_phone_conf_thres_;
}

bool ScoreJudge::IsPhoneFrameInValid(bool isConsonant, int frames, int32_t phone) const {
    const uint32_t limit = mMainSet.long_consonant_frame_num_thres_;
    if (!isConsonant || IsStretchableEnglishPhone(phone) || static_cast<uint32_t>(frames) <= limit) {
        return false;
    }
    ASR_LOGI("long consonant mismatch(%{public}d/%{public}u)", frames, limit);
    return true;
}

int ScoreJudge::GetUnconfNumThresRelative(const Word& word) const {
    return word.id == 0 ? mMainSet.aux_words_unconf_phone_num_relative_thres_
                        : ActiveSet().tgt_words_unconf_phone_num_relative_thres_;
}

float ScoreJudge::CommonConfThres() const {
    if (mMatchInfo.isFinal) {
        return ActiveSet().tgt_words_final_word_conf_thres_;
    }
    return mMatchInfo.report ? mReportSet.dynamic_word_conf_thres_ : mWordThres;
}

bool ScoreJudge::IsStretchableEnglishPhone(int32_t phone) const {
    return phone == kStretchableEnglishPhone && mMainSet.eng_params_[kStretchSwitch] > 0.0f;
}

}  // namespace DodazOreduz::Speech::Asr
