#pragma once

#include <json/value.h>

#include <array>
#include <atomic>
#include <optional>

#include "composite/msg_info.h"
#include "dodaz_asr/scene.h"
#include "utils/message.h"

namespace DodazOreduz::Speech::Asr {

// The values of "decoder_mode".
enum DecoderMode : int {
    kModeNormal = 0,            // The normal member decides.
    kModeCouple = 1,            // The normal and the end-to-end member decide together.
    kModeBoundaryToNormal = 2,  // The boundary member reports first, which switches to the normal mode.
    kModeBoundaryToCouple = 3,  // Likewise, to the couple mode.
};

// What the host has chosen. Any thread may read and write it, and it outlasts a run.
struct TwoStageSettings {
    std::atomic<int> mDecoderMode = kModeNormal;
    std::atomic<int> mScenario = kSceneWakeupNormal;  // Only "update_run_params" changes it, not a start.
    std::atomic<int> mKws1WakeupType = 0;
    std::atomic<bool> mSupportUnconfWord = false;
};

// Decides what the events of the two-stage composite's members mean, for one run: at most one result, which a boundary
// result may precede. It has no thread, and belongs to one.
class TwoStageJudge {
public:
    explicit TwoStageJudge(TwoStageSettings& settings) : mSettings(settings) {}

    // The event for the composite's owner, if any. A result that is JSON but no object throws Json::LogicError.
    std::optional<MsgInfo> ProcessDecoderEvents(const Utils::Message& message);

private:
    enum class CoupleState { kNotReported, kWokeUp, kNotWokeUp };

    struct CoupleRecord {
        CoupleState state = CoupleState::kNotReported;
        Json::Value result;
    };

    std::optional<MsgInfo> HandleCompositeResult(const std::string& text);
    std::optional<MsgInfo> HandleNormalModeResult(int channel, const Json::Value& result);
    std::optional<MsgInfo> HandleCoupleModeResult(int channel, Json::Value result);
    std::optional<MsgInfo> HandleBoundryToNormalResult(int channel, const Json::Value& result);
    std::optional<MsgInfo> HandleBoundryToCoupleResult(int channel, const Json::Value& result);

    void E2EWakeupExtraResult(Json::Value& result);
    void TdnnWakeupExtraResult(Json::Value& result);
    std::optional<MsgInfo> HandleResultForCouple(const Json::Value& latest);
    MsgInfo HandleBoundaryResult(const Json::Value& result, DecoderMode newMode);
    MsgInfo Finish(const Json::Value& result);

    TwoStageSettings& mSettings;

    bool mFinished = false;
    int mResultCnt = 0;                       // Those that come before a boundary result count for the couple too.
    std::array<CoupleRecord, 2> mCoupleInfo;  // By channel: the normal and the end-to-end member.
    bool mBoundaryNotWakeup = false;
    bool mE2EWakeupFirst = false;
};

}  // namespace DodazOreduz::Speech::Asr
