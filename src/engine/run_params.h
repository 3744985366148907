#pragma once

#include <json/forwards.h>

#include <optional>
#include <string>

#include "config/local_asr_engine_params.h"
#include "decoder/asr_decoder.h"
#include "engine/init_params.h"

namespace DodazOreduz::Speech::Asr {

// What the host has asked for in start and set-parameter texts. It lasts for as long as the engine object does.
struct HostOptions {
    // Each start writes these over what the configuration says.
    std::optional<int> mUserVadFrontWaitMs;
    std::optional<int> mUserVadEndWaitMs;
    std::optional<int> mUserTimeoutMs;

    int mLanguageType = kLanguageChinese;
    bool mAutoQuit = true;
    bool mSupportLongVoice = false;
    bool mHalfModel = true;
    bool mNativeBind = false;
    bool mVoiceInterface = false;
};

// Applies one start or set-parameter text to an engine. Before initialisation `params` and `decoder` are null.
class RunParamsReader {
public:
    RunParamsReader(EngineSetup& setup, HostOptions& options, LocalAsrEngineParams* params, AsrDecoder* decoder)
        : mSetup(setup), mOptions(options), mEngineParams(params), mDecoder(decoder) {}

    // Takes the scene from the start text, reloads its configuration and applies the host's options. Needs a record.
    bool ParseRecognitionParams(const std::string& text);

    // Applies every key whose value can be read, and publishes the record.
    void ParseSetupParams(const std::string& text);

private:
    void ParseStartOptions(const Json::Value& json);
    bool ReadSupportLongVoice(const Json::Value& json);
    void SetUserParams();
    void ParseForBindInfo(const Json::Value& json);

    void ParseForWaitTime(const Json::Value& json);
    void ParseForAutoQuit(const Json::Value& json);
    void ParseForTimeout(const Json::Value& json);
    void ParseForDBNorm(const Json::Value& json);
    void ParseForReloadLexicon(const Json::Value& json);
    void ParseForScoreJudgeParams(const Json::Value& json);
    void ParseForSkipFrame(const Json::Value& json);
    void ParseForKws2RunParam(const Json::Value& json);
    void ParseAndSetKwsSensibilityParams(const Json::Value& json);
    void ParseAndSetDecoderMode(const Json::Value& json);
    void ParseForDecoderExtInfo(const Json::Value& json);
    void ParseLowThresReport(const Json::Value& json);
    void ParseTdnnReportDelta(const Json::Value& json);
    void ParseE2EReportDelta(const Json::Value& json);
    void ParseCloudSwitch(const Json::Value& json);
    void ParseAndSetKws1WakeupType(const Json::Value& json);
    void ParseAndSetSupportUnconfWord(const Json::Value& json);
    void ParseShortWordsParams(const Json::Value& json);

    bool HasRecord() const;
    void UpdateWordConfThres();

    // Calls the decoder, if there is one.
    template <typename... Params, typename... Args>
    void TellDecoder(void (AsrDecoder::*operation)(Params...), Args... args) {
        if (mDecoder != nullptr) {
            (mDecoder->*operation)(args...);
        }
    }

    EngineSetup& mSetup;
    HostOptions& mOptions;
    LocalAsrEngineParams* const mEngineParams;
    AsrDecoder* const mDecoder;
};

}  // namespace DodazOreduz::Speech::Asr
