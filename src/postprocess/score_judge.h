#pragma once

#include <cstdint>

#include "config/score_judge_params.h"

namespace DodazOreduz::Speech::Asr {

// A word as it is put before a judge. Its id is its row in the per-word lists; row 0 belongs to "<eps>".
struct Word {
    int32_t id = 0;
    bool isTarget = false;  // Other words are held to the auxiliary thresholds.
};

// Which thresholds a matching pass asks for.
struct MatchExtraInfo {
    bool isFinal = false;     // Those for the end of the utterance.
    bool multimodal = false;  // Those of the low-threshold report.
    bool report = false;      // Those of the cloud report, wherever the report set has its own.
};

// Supplies every number that the matcher compares with. It also holds the word threshold now in force, and the
// multimodal one, each of which moves between a high and a low value. Both are 0 until they are first moved.
class ScoreJudge {
public:
    // The sets must outlive the judge, which sees every change to them.
    ScoreJudge(const ScoreJudgeParams& mainSet, const ScoreJudgeParams& reportSet)
        : mMainSet(mainSet), mReportSet(reportSet) {}
    ScoreJudge(const ScoreJudge&) = delete;
    ScoreJudge& operator=(const ScoreJudge&) = delete;
    virtual ~ScoreJudge() = default;

    void SetMatchInfo(MatchExtraInfo info) { mMatchInfo = info; }

    // The mean score per frame from which a phone is confident.
    float GetPhoneThres(int32_t phone, bool isConsonant, const Word& word) const;
    float GetVowelPhoneme(const Word& word) const;
    float GetConsonantPhoneme(const Word& word) const;

    // Limits in frames: a longer silence parts two words; a shorter phone, or too long a consonant, fails its word.
    uint32_t GetLongSilBtwWords() const { return mMainSet.long_sil_btw_words_frame_num_thres_; }
    uint32_t GetShortPhoneFrameNum() const { return mMainSet.short_ph_frame_num_thres_; }
    bool IsPhoneFrameInValid(bool isConsonant, int frames, int32_t phone) const;

    // A word may have this many unconfident phones, and at most one in every GetUnconfNumThresRelative().
    virtual int GetUnconfNumThres(const Word& word) const = 0;
    int GetUnconfNumThresRelative(const Word& word) const;

    // The score that a word must exceed, and the one above which a failure is a near miss.
    virtual float GetConfThres(uint32_t wordId, uint32_t unconfNum) const = 0;
    virtual float GetMidConfThres() const = 0;

    // Whether the phone is one that speakers draw out, and has been: it is then scored as if it were short.
    virtual bool HandleSpecialPhonemes(int frames, int32_t phone) const = 0;

    virtual bool IsReportParamsConf() const = 0;

    // False if the word has no thresholds of its own.
    virtual bool GetUserDefinedThres(HotWordThres& thres, const Word& word) const = 0;

    void UpdateHighConfThres() { mWordThres = mMainSet.dynamic_word_conf_thres_; }
    void UpdateMultimodalHighConfThres() { mMultimodalThres = mMainSet.multimodal_thres_0_; }
    void AdjustToLowThres() { mWordThres = mMainSet.tgt_words_word_conf_thres_; }
    void AdjustMultimodalToLowThres() { mMultimodalThres = mMainSet.tgt_words_word_conf_thres_; }

    float GetPreWakeupConfThres() const { return mMainSet.dynamic_thres_3_; }
    uint32_t GetChunkNumTimeout() const { return mMainSet.dynamic_thres_4_; }

protected:
    const ScoreJudgeParams& ActiveSet() const { return mMatchInfo.report ? mReportSet : mMainSet; }

    // The word threshold where no per-word list has a say.
    float CommonConfThres() const;

    // The configuration may let one English consonant, an "s" within a word, last any time.
    bool IsStretchableEnglishPhone(int32_t phone) const;

    const ScoreJudgeParams& mMainSet;
    const ScoreJudgeParams& mReportSet;
    MatchExtraInfo mMatchInfo;
    float mWordThres = 0.0f;
    float mMultimodalThres = 0.0f;
};

}  // namespace DodazOreduz::Speech::Asr
