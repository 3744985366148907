/*
 * Turns the JSON texts of a start and of later parameter changes into options, engine parameters
 * and requests to the decoder. ParseRecognitionParams serves a start: it reads the scene and its
 * options, loads the scene's configuration if it needs one, and lays the given values over it.
 * ParseSetupParams runs a fixed list of steps, which look for their own keys, so one text can
 * change several things. Options are kept in mOptions, while changes to the record behind
 * mEngineParams are published for the decoding thread.
 */
#include "engine/run_params.h"

#include <array>

#include "engine/json_object.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngine";

constexpr int kMinWaitMs = 500;
constexpr int kMaxWaitMs = 10'000;
constexpr int kMaxTimeoutMs = 20'000;
// Five hours, against twenty seconds without long voice.
constexpr int kMaxLongVoiceTimeoutMs = 18'000'000;

// Both limits are allowed values. A missing or refused value leaves `waitMs` alone, so an earlier
// one still counts: after 800, a text with 400 keeps 800.
void ReadWaitTime(const Json::Value& json, const char* key, const char* name, std::optional<int>& waitMs) {
    const auto value = Member<int>(json, key);
    if (!value) {
        return;
    }
    if (*value < kMinWaitMs || *value > kMaxWaitMs) {
        ASR_LOGI("%{public}s %{public}d is out of range, use default", name, *value);
        return;
    }
    waitMs = value;
    ASR_LOGI("%{public}s %{public}d", name, *value);
}

}  // namespace

bool RunParamsReader::ParseRecognitionParams(const std::string& text) {
    const auto json = ParseJsonObject(text);
    if (!json) {
        ASR_LOGE("ParseRecognitionParams, json string invalid ");
        return false;
    }
    // A start has to name its scene, whereas ParseInitParams only warns when it is missing.
    if (!ReadMember(*json, ParamKey::kScenarioType, mSetup.mScene)) {
        ASR_LOGE("ParseRecognitionParams, scenario type is null");
        return false;
    }
    ASR_LOGI("start scene:%{public}d", mSetup.mScene);
    ParseStartOptions(*json);

    // The configuration is loaded before the text's sensitivity values and the user's times are
    // applied, so that the load cannot overwrite them. Large-vocabulary scenes load none here. If
    // loading fails, the new scene and options have already been stored.
    if (!IsLargeVocabularyScene(mSetup.mScene)) {
        if (!mEngineParams->LoadParams(mSetup.mScene, mSetup.mResPath, mSetup.mUserDefined)) {
            ASR_LOGE("load engine params error");
            return false;
        }
        UpdateWordConfThres();
    }
    ParseAndSetKwsSensibilityParams(*json);
    SetUserParams();
    ParseForBindInfo(*json);
    return true;
}

void RunParamsReader::ParseStartOptions(const Json::Value& json) {
    ReadMember(json, ParamKey::kAutoQuit, mOptions.mAutoQuit);
    // Outside long dictation the flag is cleared, so that a previous session's setting does not
    // carry over. Within it, a text without the key keeps the previous setting.
    if (mSetup.mScene == kSceneLongDictation) {
        ReadSupportLongVoice(json);
    } else {
        mOptions.mSupportLongVoice = false;
    }
    // Long voice wins even if the same text asks for auto quit.
    if (mOptions.mSupportLongVoice) {
        mOptions.mAutoQuit = false;
    }
    if (ReadMember(json, ParamKey::kHalfModel, mOptions.mHalfModel)) {
        ASR_LOGI("set half flag: %{public}d", mOptions.mHalfModel);
    }
    if (ReadMember(json, ParamKey::kLanguageType, mOptions.mLanguageType)) {
        mEngineParams->language_type_ = mOptions.mLanguageType;
    }
}

bool RunParamsReader::ReadSupportLongVoice(const Json::Value& json) {
    if (!ReadMember(json, ParamKey::kSupportLongVoice, mOptions.mSupportLongVoice)) {
        return false;
    }
    ASR_LOGI("set SupportLongVoice flag: %{public}d", mOptions.mSupportLongVoice);
    return true;
}

// Applies the user's times over those in the record. A time that the user never set falls back to
// the record's own value, and the single end wait fills both end-wait fields.
void RunParamsReader::SetUserParams() {
    EngineControlParams& control = *mEngineParams;
    control.vad_front_wait_time_ms_ = mOptions.mUserVadFrontWaitMs.value_or(control.vad_front_wait_time_ms_);
    control.vad_end_wait_time_ms_ = mOptions.mUserVadEndWaitMs.value_or(control.vad_end_wait_time_ms_);
    control.vad_end_wait_time_ms_vui = mOptions.mUserVadEndWaitMs.value_or(control.vad_end_wait_time_ms_vui);
    control.timeout_thres_ms_ = mOptions.mUserTimeoutMs.value_or(control.timeout_thres_ms_);
    // This only switches the record's flag on; without long voice the flag stays as it is.
    if (mOptions.mSupportLongVoice) {
        control.support_long_voice = true;
    }
    // Must follow the end waits above, as it copies one of them: a user's end wait of 800 makes
    // this 800 as well.
    if (IsDomainScene(mSetup.mScene)) {
        control.new_words_wait_time_ms_ =
            mOptions.mVoiceInterface ? control.vad_end_wait_time_ms_vui : control.vad_end_wait_time_ms_;
        ASR_LOGI("user vadEndThreshold to NewWordsWaitTime:%{public}d", control.new_words_wait_time_ms_);
    }
}

void RunParamsReader::ParseForBindInfo(const Json::Value& json) {
    if (ReadMember(json, ParamKey::kNativeBind, mOptions.mNativeBind)) {
        TellDecoder(&AsrDecoder::SetNativeBind, mOptions.mNativeBind);
    }
}

void RunParamsReader::ParseSetupParams(const std::string& text) {
    // The order matters. ParseForAutoQuit may change mSupportLongVoice, which sets the limit in
    // ParseForTimeout. ParseForKws2RunParam loads parameters before the steps that change single
    // values, so that values from the same text are not overwritten by that load.
    static constexpr std::array kSteps = {
        &RunParamsReader::ParseForWaitTime,
        &RunParamsReader::ParseForAutoQuit,
        &RunParamsReader::ParseForTimeout,
        &RunParamsReader::ParseForDBNorm,
        &RunParamsReader::ParseForReloadLexicon,
        &RunParamsReader::ParseForScoreJudgeParams,
        &RunParamsReader::ParseForSkipFrame,
        &RunParamsReader::ParseForKws2RunParam,
        &RunParamsReader::ParseAndSetKwsSensibilityParams,
        &RunParamsReader::ParseAndSetDecoderMode,
        &RunParamsReader::ParseForDecoderExtInfo,
        &RunParamsReader::ParseLowThresReport,
        &RunParamsReader::ParseTdnnReportDelta,
        &RunParamsReader::ParseE2EReportDelta,
        &RunParamsReader::ParseCloudSwitch,
        &RunParamsReader::ParseAndSetKws1WakeupType,
        &RunParamsReader::ParseAndSetSupportUnconfWord,
        &RunParamsReader::ParseShortWordsParams,
    };

    const auto json = ParseJsonObject(text);
    if (!json) {
        ASR_LOGW("ParseSetupParams, use default params");
        return;
    }
    // The handler sits inside the loop, so a value that cannot be converted costs its own step and
    // the remaining ones still run.
    for (const auto step : kSteps) {
        // Every step converts its values before it changes anything.
        try {
            (this->*step)(*json);
        } catch (const Json::Exception& error) {
            ASR_LOGW("key skipped: %{public}s", error.what());
        }
    }
    // One publication covers what the steps wrote to the record. Those that went through
    // UpdateWordConfThres have already published once, because they also had to tell the decoder.
    if (mEngineParams != nullptr) {
        mEngineParams->Publish();
    }
}

void RunParamsReader::ParseForWaitTime(const Json::Value& json) {
    ReadWaitTime(json, ParamKey::kVadFrontWaitMs, "vad_front", mOptions.mUserVadFrontWaitMs);
    ReadWaitTime(json, ParamKey::kVadEndWaitMs, "vad_end", mOptions.mUserVadEndWaitMs);
}

void RunParamsReader::ParseForAutoQuit(const Json::Value& json) {
    ReadMember(json, ParamKey::kAutoQuit, mOptions.mAutoQuit);
    // ReadSupportLongVoice returns whether the key was read, not its value, hence the second test.
    // The decoder is then told the current auto-quit setting even if the text has neither key.
    if (ReadSupportLongVoice(json) && mOptions.mSupportLongVoice) {
        mOptions.mAutoQuit = false;
    }
    TellDecoder(&AsrDecoder::SetAutoQuit, mOptions.mAutoQuit);
}

// A missing, mistyped, zero or negative timeout changes nothing. One above the limit is cut down
// to it: 25000 becomes 20000, but stays 25000 with long voice.
void RunParamsReader::ParseForTimeout(const Json::Value& json) {
    const int timeoutMs = Member<int>(json, ParamKey::kTimeoutThresholdMs).value_or(0);
    const int limitMs = mOptions.mSupportLongVoice ? kMaxLongVoiceTimeoutMs : kMaxTimeoutMs;
    if (timeoutMs > limitMs) {
        mOptions.mUserTimeoutMs = limitMs;
        ASR_LOGI("timeout %{public}d is not allowed,use default", timeoutMs);
    } else if (timeoutMs > 0) {
        mOptions.mUserTimeoutMs = timeoutMs;
        ASR_LOGI("timeout %{public}d", timeoutMs);
    }
}

void RunParamsReader::ParseForDBNorm(const Json::Value& json) {
    if (const auto max = Member<int>(json, ParamKey::kEnableDbnorm)) {
        ASR_LOGI("dbnorm max %{public}d", *max);
        TellDecoder(&AsrDecoder::EnableDBNorm, static_cast<unsigned short>(*max));
    }
}

void RunParamsReader::ParseForReloadLexicon(const Json::Value& json) {
    // The key's presence is the request; its value is not looked at.
    if (!json.isMember(ParamKey::kReloadLexicon)) {
        return;
    }
    ASR_LOGI("reload lexicon");
    TellDecoder(&AsrDecoder::SetReloadFstRes);
}

void RunParamsReader::ParseForScoreJudgeParams(const Json::Value& json) {
    const Json::Value& values = json[ParamKey::kScoreJudgeParams];
    // The array needs exactly one value for each entry of kTargetConfidences, since the position
    // alone decides which threshold a value sets.
    if (!values.isArray() || values.size() != kTargetConfidences.size() || !HasRecord()) {
        return;
    }
    // The values go into a copy, so that a non-numeric one halfway through leaves the record's
    // thresholds unchanged.
    ScoreJudgeParams judge = mEngineParams->judge_params_;
    for (Json::ArrayIndex i = 0; i < values.size(); ++i) {
        if (!values[i].isNumeric()) {
            ASR_LOGW("key skipped: %{public}s is not numeric", ParamKey::kScoreJudgeParams);
            return;
        }
        judge.*kTargetConfidences[i] = values[i].asFloat();
    }
    // The dynamic threshold has to follow the word threshold; otherwise it would keep its value
    // from before this update.
    judge.dynamic_word_conf_thres_ = judge.tgt_words_word_conf_thres_;
    mEngineParams->judge_params_ = std::move(judge);
    UpdateWordConfThres();
}

void RunParamsReader::ParseForSkipFrame(const Json::Value& json) {
    const auto skip = Member<bool>(json, ParamKey::kSkipFrame);
    // Without a decoder the setting is dropped rather than kept for a later one.
    if (skip && mDecoder != nullptr) {
        mDecoder->SetSkipFrame(*skip);
        ASR_LOGI("set skip frame:%{public}d", *skip);
    }
}

void RunParamsReader::ParseForKws2RunParam(const Json::Value& json) {
    if (!json.isMember(ParamKey::kUpdateRunParams)) {
        ASR_LOGI("no kws2 run param");
        return;
    }
    if (!HasRecord()) {
        return;
    }
    // A missing index converts to 0. An index that cannot be converted throws before the record is
    // touched.
    const int index = json[ParamKey::kUpdateRunParams][ParamKey::kSetParamsIndex].asInt();
    const ConfigStatus status = mEngineParams->UpdateParams(mSetup.mScene, index, mSetup.mResPath, mSetup.mUserDefined);
    if (status != ConfigStatus::kLoaded) {
        ASR_LOGW("pasrse kws2 run param fail");
    }
    // A failed update other than kWrongType is only logged: the thresholds are still published and
    // the decoder is still told of the scene and index. After kWrongType neither happens.
    if (status != ConfigStatus::kWrongType) {
        UpdateWordConfThres();
        TellDecoder(&AsrDecoder::UpdateResourceScenario, mSetup.mScene, index);
    }
}

void RunParamsReader::ParseAndSetKwsSensibilityParams(const Json::Value& json) {
    if (mEngineParams == nullptr) {
        return;
    }
    ScoreJudgeParams& judge = mEngineParams->judge_params_;
    // The relative limit is read only together with the absolute one; on its own it is ignored.
    if (ReadMember(json, ParamKey::kUnconfPhoneNum, judge.tgt_words_unconf_phone_num_thres_)) {
        ReadMember(json, ParamKey::kUnconfPhoneNumRelative, judge.tgt_words_unconf_phone_num_relative_thres_);
    }
}

void RunParamsReader::ParseAndSetDecoderMode(const Json::Value& json) {
    if (json.isMember(ParamKey::kDecoderMode)) {
        // The conversion happens while the arguments are evaluated, so a bad value throws before
        // the decoder is told anything.
        TellDecoder(&AsrDecoder::SetDecoderMode, json[ParamKey::kDecoderMode].asInt());
    }
}

void RunParamsReader::ParseForDecoderExtInfo(const Json::Value& json) {
    if (const auto enable = Member<bool>(json, ParamKey::kEnableWriteE2E)) {
        TellDecoder(&AsrDecoder::SetEnableWriteE2E, *enable);
    }
}

void RunParamsReader::ParseLowThresReport(const Json::Value& json) {
    // Flag and channel belong together: a text with just one of them changes nothing.
    if (!json.isMember(ParamKey::kLowThresReportEnabled) || !json.isMember(ParamKey::kLowThresReportChannel)) {
        return;
    }
    const bool enabled = json[ParamKey::kLowThresReportEnabled].asBool();
    const int channel = json[ParamKey::kLowThresReportChannel].asInt();
    TellDecoder(&AsrDecoder::SetLowThresReportFlag, channel, enabled);
    ASR_LOGI("set low thres report, %{public}s, %{public}d", enabled ? "true" : "false", channel);
}

void RunParamsReader::ParseTdnnReportDelta(const Json::Value& json) {
    // HasRecord is tested second, so that its error is logged only when the text really asks for a
    // change to the record.
    if (json.isMember(ParamKey::kTdnnReportDelta) && HasRecord()) {
        mEngineParams->LoadReportDelta(json);
    }
}

void RunParamsReader::ParseE2EReportDelta(const Json::Value& json) {
    if (json.isMember(ParamKey::kE2EReportDelta) && HasRecord()) {
        // Converted before the assignment, so a bad value leaves the old delta in place.
        mEngineParams->e2e_decoder_conf_.e2e_report_delta_ = json[ParamKey::kE2EReportDelta].asFloat();
    }
}

void RunParamsReader::ParseCloudSwitch(const Json::Value& json) {
    if (json.isMember(ParamKey::kCloudSwitch) && HasRecord()) {
        mEngineParams->report_judge_params_.cloud_switch_ = json[ParamKey::kCloudSwitch].asBool();
    }
}

void RunParamsReader::ParseAndSetKws1WakeupType(const Json::Value& json) {
    // A mistyped value is passed over silently here, whereas the steps that convert with asInt or
    // asBool throw and are logged by ParseSetupParams.
    if (const auto type = Member<int>(json, ParamKey::kWakeupType)) {
        TellDecoder(&AsrDecoder::SetKws1WakeupType, *type);
    }
}

void RunParamsReader::ParseAndSetSupportUnconfWord(const Json::Value& json) {
    if (const auto enable = Member<bool>(json, ParamKey::kUnconfidentWord)) {
        TellDecoder(&AsrDecoder::SetSupportUnconfWord, *enable);
    }
}

void RunParamsReader::ParseShortWordsParams(const Json::Value& json) {
    if (!json.isMember(ParamKey::kShortWordsParams) || mEngineParams == nullptr) {
        return;
    }
    StreamConformerConfig& config = mEngineParams->stream_conformer_config_;
    // Numbers convert too, so 1 switches this on and 0 or null switches it off. The change reaches
    // the decoding thread with the publication at the end of ParseSetupParams.
    config.short_words_enable_ = json[ParamKey::kShortWordsParams].asBool();
    ASR_LOGI("parse short words params, %{public}d, %{public}d", config.short_words_enable_,
             std::get<0>(config.short_words_wakeup_config_.ShortWordsParams));
}

// Logs as well as tests, so that the steps can simply return when it is false.
bool RunParamsReader::HasRecord() const {
    if (mEngineParams == nullptr) {
        ASR_LOGE("engine params is null");
    }
    return mEngineParams != nullptr;
}

// The decoding thread must find the new thresholds when it gets the request.
void RunParamsReader::UpdateWordConfThres() {
    mEngineParams->Publish();
    TellDecoder(&AsrDecoder::UpdateWordConfThres);
}

}  // namespace DodazOreduz::Speech::Asr
