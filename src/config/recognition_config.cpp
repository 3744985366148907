/*
 * Fills the threshold and control settings of `EngineSettings` from the sections of
 * "AsrEngineParams". Tables pair the text of a key with a pointer to the member that it fills.
 * LoadRecognitionParams picks a section and hands it with its table to LoadSection, which walks
 * the table and writes through ReadText. Engine control and call answering pass through functions
 * of their own, because a missing value or section is handled differently there.
 */
#include "config/recognition_config.h"

#include <variant>

#include "config/config_text.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngineParams";

// The variant takes the exact type of the member, with no conversion between number types. A
// member of a fifth type needs a new alternative here.
template <typename Group>
struct Key {
    const char* name;
    std::variant<int Group::*, int16_t Group::*, float Group::*, bool Group::*> member;
};

// Every key is spelt like its member.
#define KEY(Group, member) \
    { #member, &Group::member }

// The key text is generated from the member name, so renaming a member also changes the key that
// is looked up, and files with the old key would then load zero.
constexpr Key<ScoreJudgeParams> kJudgeThresholdKeys[] = {
    KEY(ScoreJudgeParams, repeat_chunk_num_thres_),
    KEY(ScoreJudgeParams, tgt_words_unconf_phone_num_thres_),
    KEY(ScoreJudgeParams, tgt_words_unconf_phone_num_relative_thres_),
    KEY(ScoreJudgeParams, tgt_words_word_conf_thres_),
    KEY(ScoreJudgeParams, tgt_words_vowel_phone_conf_thres_),
    KEY(ScoreJudgeParams, tgt_words_consonant_phone_conf_thres_),
    KEY(ScoreJudgeParams, tgt_words_final_word_conf_thres_),
    KEY(ScoreJudgeParams, tgt_words_final_vowel_phone_conf_thres_),
    KEY(ScoreJudgeParams, tgt_words_final_consonant_phone_conf_thres_),
    KEY(ScoreJudgeParams, aux_words_unconf_phone_num_thres_),
    KEY(ScoreJudgeParams, aux_words_unconf_phone_num_relative_thres_),
    KEY(ScoreJudgeParams, aux_words_word_conf_thres_),
    KEY(ScoreJudgeParams, aux_words_vowel_phone_conf_thres_),
    KEY(ScoreJudgeParams, aux_words_consonant_phone_conf_thres_),
    KEY(ScoreJudgeParams, results_select_conf_gap_thres_),
    KEY(ScoreJudgeParams, short_ph_frame_num_thres_),
    KEY(ScoreJudgeParams, long_consonant_frame_num_thres_),
    KEY(ScoreJudgeParams, long_sil_btw_words_frame_num_thres_),
};

// Trailing underscores belong to the key: "vad_end_wait_time_ms_" and "vad_end_wait_time_ms_vui"
// are two separate settings.
constexpr Key<EngineControlParams> kEngineControlKeys[] = {
    KEY(EngineControlParams, vad_front_wait_time_ms_),  KEY(EngineControlParams, vad_end_wait_time_ms_),
    KEY(EngineControlParams, vad_end_wait_time_ms_vui), KEY(EngineControlParams, vad_short_voice_frame_length_ms_),
    KEY(EngineControlParams, chunk_length_ms_),         KEY(EngineControlParams, reset_decoder_ms_),
    KEY(EngineControlParams, skip_noise_ms_),           KEY(EngineControlParams, timeout_thres_ms_),
    KEY(EngineControlParams, sentence_len_thres_),      KEY(EngineControlParams, new_words_wait_time_ms_),
    KEY(EngineControlParams, long_hotwords_thres_),     KEY(EngineControlParams, support_long_voice),
};

constexpr Key<VadParams> kVadKeys[] = {
    KEY(VadParams, voice_variance_thres_),
    KEY(VadParams, curr_ave_amp_thd),
    KEY(VadParams, smooth_amp_thd),
    KEY(VadParams, smooth_update_thd),
    KEY(VadParams, smooth_frm_alpha),
    KEY(VadParams, curr_frm_alpha),
    KEY(VadParams, beta),
    KEY(VadParams, arti_speech_thd_),
    KEY(VadParams, chop_num_thd_),
    KEY(VadParams, block_vad_enable_),
};

constexpr Key<FstMakerParams> kFstMakerKeys[] = {
    KEY(FstMakerParams, conv2pinyin_enable_),      KEY(FstMakerParams, tgt_words_add_backoff),
    KEY(FstMakerParams, aux_words_add_backoff),    KEY(FstMakerParams, tgt_words_insert_silence),
    KEY(FstMakerParams, aux_words_insert_silence), KEY(FstMakerParams, tgt_words_is_usr),
    KEY(FstMakerParams, aux_words_is_usr),
};

constexpr Key<CallAnswerParams> kCallAnswerKeys[] = {
    KEY(CallAnswerParams, phone_answer_thres_),   KEY(CallAnswerParams, hang_up_thres_),
    KEY(CallAnswerParams, speaker_answer_thres_), KEY(CallAnswerParams, tv_answer_thres_),
    KEY(CallAnswerParams, tablet_answer_thres_),  KEY(CallAnswerParams, voice_answer_thres_),
    KEY(CallAnswerParams, pad_answer_thres_),     KEY(CallAnswerParams, lingjing_answer_thres_),
    KEY(CallAnswerParams, mobile_answer_thres_),
};

#undef KEY

template <typename Group, size_t N>
void LoadSection(const Json::Value& section, const Key<Group> (&keys)[N], Group& group) {
    for (const Key<Group>& key : keys) {
        // A key that is missing from a const Json::Value, or looked up in a null one, gives a null
        // value and inserts nothing, so ReadText still runs for it.
        std::visit([&](auto member) { ReadText(section[key.name], group.*member); }, key.member);
    }
}

void LoadEngineControlParams(const Json::Value& sections, EngineControlParams& control) {
    LoadSection(sections["EngineControl"], kEngineControlKeys, control);
    // Zero is what a missing key leaves behind, so the default of a fresh EngineControlParams
    // takes its place. A zero written in the file is replaced as well.
    if (control.long_hotwords_thres_ == 0) {
        control.long_hotwords_thres_ = EngineControlParams().long_hotwords_thres_;
    }
}

void LoadCallAnswerParams(const Json::Value& sections, CallAnswerParams& thresholds) {
    constexpr char kSection[] = "CallAnswerParams";
    // Without this test a missing section would set all nine thresholds to zero; with it they keep
    // their values. A section that is present but incomplete still zeroes the keys it lacks.
    if (sections.isMember(kSection)) {
        ASR_LOGI("load call answer params");
        LoadSection(sections[kSection], kCallAnswerKeys, thresholds);
    }
}

}  // namespace

void LoadRecognitionParams(const Json::Value& root, EngineSettings& settings) {
    const Json::Value& sections = root["AsrEngineParams"];
    LoadSection(sections["JudgeThreshold"], kJudgeThresholdKeys, settings.judge_params_);
    LoadEngineControlParams(sections, settings);
    // The template argument is spelt out because the table would deduce VadParams and `settings`
    // would deduce EngineSettings. Given the argument, `settings` converts to its VadParams part.
    LoadSection<VadParams>(sections["VadParams"], kVadKeys, settings);
    LoadSection<FstMakerParams>(sections["FstMakerParams"], kFstMakerKeys, settings);
    LoadCallAnswerParams(sections, settings);
}

}  // namespace DodazOreduz::Speech::Asr
