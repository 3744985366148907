#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The thresholds of one word: a configuration row of seven values, in this order.
struct HotWordThres {
    float vowel = 0.0f;
    float consonant = 0.0f;
    float word = 0.0f;
    float finalVowel = 0.0f;
    float finalConsonant = 0.0f;
    float finalWord = 0.0f;
    uint32_t unconfPhoneNum = 0;
};

// The thresholds from which a word is worth a cloud report: a row of "HotWordsCloudThres".
struct TDNNCloudThres {
    float word = 0.0f;
    int unconfPhoneNum = 0;
};

// One threshold set of the score judges. A new set is all zero; the record gives its main set the defaults.
struct ScoreJudgeParams {
    // In `repeat_chunk_num_thres_`: a report set that is not computed yet, a report delta that is not configured.
    static constexpr int kUnset = -1;

    // The sums of the three counts and six confidences of the target words. Everything else is zero in the result,
    // except that the high word threshold equals the word threshold.
    ScoreJudgeParams operator+(const ScoreJudgeParams& delta) const;

    int repeat_chunk_num_thres_ = 0;
    int tgt_words_unconf_phone_num_thres_ = 0;
    int tgt_words_unconf_phone_num_relative_thres_ = 0;
    float tgt_words_word_conf_thres_ = 0.0f;  // The low word threshold.
    float tgt_words_vowel_phone_conf_thres_ = 0.0f;
    float tgt_words_consonant_phone_conf_thres_ = 0.0f;
    float tgt_words_final_word_conf_thres_ = 0.0f;
    float tgt_words_final_vowel_phone_conf_thres_ = 0.0f;
    float tgt_words_final_consonant_phone_conf_thres_ = 0.0f;

    int aux_words_unconf_phone_num_thres_ = 0;
    int aux_words_unconf_phone_num_relative_thres_ = 0;
    float aux_words_word_conf_thres_ = 0.0f;
    float aux_words_vowel_phone_conf_thres_ = 0.0f;
    float aux_words_consonant_phone_conf_thres_ = 0.0f;

    float results_select_conf_gap_thres_ = 0.0f;
    int short_ph_frame_num_thres_ = 0;
    int long_consonant_frame_num_thres_ = 0;
    int long_sil_btw_words_frame_num_thres_ = 0;

    // "DynamicThreshold"; its position 2 is the record's `dynamic_thres_2_`.
    float dynamic_word_conf_thres_ = 0.0f;  // The high word threshold.
    float dynamic_thres_1_ = 0.0f;          // The mid threshold, which marks a near miss.
    float dynamic_thres_3_ = 0.0f;          // The pre-wake-up threshold.
    uint32_t dynamic_thres_4_ = 0;          // The time-out in chunks.

    // The penalties for one and for two unconfident phones, and the switch of the rule for phone 71.
    std::array<float, 3> eng_params_{};
    std::map<int, float> phone_thres_;
    std::vector<HotWordThres> mode_hotword_thres_;  // By word id, as are the other lists.
    std::vector<HotWordThres> hotword_thres_;

    // "DynamicThreshold_multimodality", position by position as "DynamicThreshold".
    float multimodal_thres_0_ = 0.0f;
    float multimodal_thres_1_ = 0.0f;
    float multimodal_thres_3_ = 0.0f;
    uint32_t multimodal_thres_4_ = 0;
    uint32_t multimodal_thres_2_ = 0;
    std::vector<HotWordThres> multimodal_hotword_thres_;

    bool graph_cost_enable_ = false;

    // Of the report set only.
    std::vector<TDNNCloudThres> cloud_thres_;
    bool cloud_switch_ = false;
};

// The six confidences of the target words, in the order of a scene row and of "score_judge_params".
inline constexpr std::array kTargetConfidences = {
    &ScoreJudgeParams::tgt_words_word_conf_thres_,
    &ScoreJudgeParams::tgt_words_vowel_phone_conf_thres_,
    &ScoreJudgeParams::tgt_words_consonant_phone_conf_thres_,
    &ScoreJudgeParams::tgt_words_final_word_conf_thres_,
    &ScoreJudgeParams::tgt_words_final_vowel_phone_conf_thres_,
    &ScoreJudgeParams::tgt_words_final_consonant_phone_conf_thres_,
};

}  // namespace DodazOreduz::Speech::Asr
