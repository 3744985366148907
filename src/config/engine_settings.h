#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "config/score_judge_params.h"
#include "config/stream_conformer_config.h"
#include "config/ve_lq_conf_params.h"

// The values of the parameters record (see LocalAsrEngineParams). Members are named after their configuration keys.
namespace DodazOreduz::Speech::Asr {

struct EngineControlParams {
    int vad_front_wait_time_ms_ = 6000;
    int vad_end_wait_time_ms_ = 500;
    int vad_short_voice_frame_length_ms_ = 400;
    int chunk_length_ms_ = 200;
    int reset_decoder_ms_ = 30000;
    int skip_noise_ms_ = 40;
    int timeout_thres_ms_ = 20000;
    int sentence_len_thres_ = 20;
    int new_words_wait_time_ms_ = 1000;
    int long_hotwords_thres_ = 4;
    int vad_end_wait_time_ms_vui = 700;  // The end wait of the voice-interface mode.
    uint32_t dynamic_thres_2_ = 60;      // How often the word threshold returns to its high value.
    int language_type_ = 0;              // A LanguageType.
    bool support_long_voice = false;
    uint32_t report_audio_blocks_ = 50;  // The 1280-byte blocks of recent audio that are kept for reports.
};

struct VadParams {
    int voice_variance_thres_ = 13500;
    int16_t curr_ave_amp_thd = 300;
    int16_t smooth_amp_thd = 200;
    int16_t smooth_update_thd = 300;
    int16_t smooth_frm_alpha = 22937;
    int16_t curr_frm_alpha = 9830;
    int16_t beta = 12;
    int16_t arti_speech_thd_ = 300;
    int16_t chop_num_thd_ = 8;
    int16_t block_vad_enable_ = 0;
};

// The graph builder's switches for target and auxiliary words.
struct FstMakerParams {
    bool conv2pinyin_enable_ = true;
    bool tgt_words_add_backoff = true;
    bool aux_words_add_backoff = true;
    bool tgt_words_insert_silence = false;
    bool aux_words_insert_silence = false;
    bool tgt_words_is_usr = true;
    bool aux_words_is_usr = false;
};

struct CallAnswerParams {
    float phone_answer_thres_ = 0.32f;
    float hang_up_thres_ = 0.32f;
    float speaker_answer_thres_ = 0.32f;
    float tv_answer_thres_ = 0.32f;
    float tablet_answer_thres_ = 0.3f;
    float voice_answer_thres_ = 0.32f;
    float pad_answer_thres_ = 0.3f;
    float lingjing_answer_thres_ = 0.3f;
    float mobile_answer_thres_ = 0.3f;
};

// One row of the multi-channel composite's members.
struct DecoderInfo {
    int decoderType = 0;
    int channel = 0;  // The first of `channelNum` consecutive channels.
    int channelNum = 0;
    int dataIndex = 0;     // The row's first 640-byte block within one write.
    bool isBatch = false;  // One member for all of the row's channels, not one for each.
};

struct CloudReportParams {
    uint32_t report_hold_count_ = 100;
};

// The four groups are bases, so that their values read as members of the whole.
struct EngineSettings : EngineControlParams, VadParams, FstMakerParams, CallAnswerParams {
    ScoreJudgeParams judge_params_;         // The main set.
    ScoreJudgeParams report_judge_params_;  // The set for cloud reports: the main set plus the delta.
    ScoreJudgeParams report_delta_params_;

    VeLqConfParams e2e_decoder_conf_;
    VeLqConfParams conformer_decoder_conf_;
    bool use_cust_nnet_ = false;  // Whether an executor runs the TDNN network, with `cust_nnet_conf_`.
    VeLqConfParams cust_nnet_conf_;
    StreamConformerConfig stream_conformer_config_;

    std::vector<DecoderInfo> decoder_infos_;
    uint32_t composite_num_ = 0;
    uint32_t composite_wakeup_strategy_ = 0;  // 0 or 1.

    // The commands that are often mistaken for the wake word; the file holds one form or the other.
    std::set<std::string> mistake_cmd_words_;
    WordListMap mistake_cmd_map_;

    std::vector<float> e2e_cloud_thres_;  // By end-to-end class.
    CloudReportParams cloud_report_params_;
};

}  // namespace DodazOreduz::Speech::Asr
