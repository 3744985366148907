/*
 * Sorts the members' results by the current decoder mode and the channel they carry, and settles
 * the outcome of the run. A boundary result switches the mode, so the next result takes another
 * path through HandleCompositeResult. In couple mode a report may first be downgraded and is then
 * stored, after which HandleResultForCouple finishes with it, merges the two or waits for the
 * other. Once Finish has run, later results are dropped, while other events still pass if their
 * text is JSON.
 */
#include "composite/two_stage_judge.h"

#include <utility>

#include "decoder/asr_decoder_listener.h"
#include "decoder/decoder_type.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::StringUtil;

constexpr char kLogTag[] = "PhoneDecoderComposite";

constexpr int kCoupleSize = 2;
constexpr int kWakeupTypeTdnnOnly = 2;

bool IsWakeup(const Json::Value& result) {
    return result[ResultKey::kResultType] == ResultType::kWakeup;
}

Json::Value Unconfident(int channel) {
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kUnconfident;
    result[ResultKey::kChannel] = channel;
    return result;
}

}  // namespace

std::optional<MsgInfo> TwoStageJudge::ProcessDecoderEvents(const Utils::Message& message) {
    if (message.mId != kAsrEventResult) {
        Json::Value json;
        if (message.mText.empty() || !StringUtil::ParseJsonStr(message.mText, json)) {
            return std::nullopt;
        }
        return MsgInfo{static_cast<int>(message.mId), message.mArg1, message.mArg2, json.toStyledString()};
    }
    if (mFinished) {
        ASR_LOGI("already finished, mDecoderMode:%{public}d, resultCnt:%{public}d", mSettings.mDecoderMode.load(),
                 mResultCnt);
        return std::nullopt;
    }
    return HandleCompositeResult(message.mText);
}

std::optional<MsgInfo> TwoStageJudge::HandleCompositeResult(const std::string& text) {
    Json::Value result;
    if (!StringUtil::ParseJsonStr(text, result)) {
        ASR_LOGI("parse result failed");
        return std::nullopt;
    }
    // A result that names no channel counts as the normal member's.
    const int channel = result.get(ResultKey::kChannel, kChannelNormal).asInt();
    switch (const int mode = mSettings.mDecoderMode) {
        case kModeNormal:
            return HandleNormalModeResult(channel, result);
        case kModeCouple:
            return HandleCoupleModeResult(channel, std::move(result));
        case kModeBoundaryToNormal:
            return HandleBoundryToNormalResult(channel, result);
        case kModeBoundaryToCouple:
            return HandleBoundryToCoupleResult(channel, result);
        default:
            ASR_LOGE("invalid decoder mode:%{public}d", mode);
            return std::nullopt;
    }
}

std::optional<MsgInfo> TwoStageJudge::HandleNormalModeResult(int channel, const Json::Value& result) {
    if (channel != kChannelNormal) {
        ASR_LOGI("HandleNormalModeResult, invalid channel:%{public}d", channel);
        return std::nullopt;
    }
    return Finish(result);
}

std::optional<MsgInfo> TwoStageJudge::HandleCoupleModeResult(int channel, Json::Value result) {
    if (channel != kChannelNormal && channel != kChannelE2E) {
        ASR_LOGI("HandleCoupleModeResult, invalid channel:%{public}d", channel);
        return std::nullopt;
    }
    CoupleRecord& record = mCoupleInfo[channel];
    if (record.state != CoupleState::kNotReported) {
        ASR_LOGW("HandleCoupleModeResult, channel:%{public}d already report", channel);
        return std::nullopt;
    }
    // Counted before the extra steps, because E2EWakeupExtraResult takes a count of 1 to mean that
    // no other result came first.
    ++mResultCnt;
    channel == kChannelE2E ? E2EWakeupExtraResult(result) : TdnnWakeupExtraResult(result);

    const bool woke = IsWakeup(result);
    record = {woke ? CoupleState::kWokeUp : CoupleState::kNotWokeUp, std::move(result)};
    ASR_LOGI("couple result:%{public}s, resultCnt:%{public}d, channel:%{public}d, wakeup type:%{public}d",
             woke ? "success" : "fail", mResultCnt, channel, mSettings.mKws1WakeupType.load());
    // A first report that is no wake-up waits for the other; a wake-up, or the second report, goes
    // on to the decision. If the normal member fails first, the count is 1 and nothing is sent.
    // When the end-to-end member then wakes, the count is 2 and its wake-up can be sent.
    if (!woke && mResultCnt < kCoupleSize) {
        return std::nullopt;
    }
    return HandleResultForCouple(record.result);
}

void TwoStageJudge::E2EWakeupExtraResult(Json::Value& result) {
    // With this wakeup type the end-to-end member cannot wake on its own: its result turns
    // unconfident before its state is stored.
    if (mSettings.mKws1WakeupType == kWakeupTypeTdnnOnly) {
        result[ResultKey::kResultType] = ResultType::kUnconfident;
    }
    // Makes HandleResultForCouple wait for the TDNN result instead of finishing, so that
    // TdnnWakeupExtraResult can still overrule this wake-up.
    if (mSettings.mSupportUnconfWord && IsWakeup(result) && mResultCnt < kCoupleSize) {
        mE2EWakeupFirst = true;
    }
}

// The end-to-end network knows only the default word. If the graph finds another in the same audio, neither is trusted.
void TwoStageJudge::TdnnWakeupExtraResult(Json::Value& result) {
    if (mSettings.mSupportUnconfWord && mE2EWakeupFirst && IsWakeup(result) &&
        std::as_const(result)[ResultKey::kWord] != WakeWord::kDefault) {
        result[ResultKey::kResultType] = ResultType::kUnconfident;
        // Without this, the merge in HandleResultForCouple would turn the TDNN result back into a
        // wake-up. Now the run ends with the unconfident result.
        mCoupleInfo[kChannelE2E].state = CoupleState::kNotWokeUp;
    }
}

std::optional<MsgInfo> TwoStageJudge::HandleResultForCouple(const Json::Value& latest) {
    const int scene = mSettings.mScenario;
    if (!mBoundaryNotWakeup && !mE2EWakeupFirst && scene != kSceneWakeupDriving && scene != kSceneWakeupOffice) {
        return Finish(latest);
    }

    // Otherwise the result is built on the TDNN member's, which the other can turn into a wake-up but never undo.
    const CoupleRecord& tdnn = mCoupleInfo[kChannelNormal];
    const CoupleRecord& e2e = mCoupleInfo[kChannelE2E];
    const bool bothReported = tdnn.state != CoupleState::kNotReported && e2e.state != CoupleState::kNotReported;
    // An end-to-end wake-up alone waits here, while a TDNN wake-up ends the run without the other
    // member.
    if (tdnn.state != CoupleState::kWokeUp && !bothReported) {
        return std::nullopt;
    }
    Json::Value merged = tdnn.result;
    // If both woke, channel and score come from the end-to-end member, but word and pinyin stay
    // those of the TDNN member. If the TDNN member failed, word and pinyin are taken from the
    // end-to-end member as well.
    if (e2e.state == CoupleState::kWokeUp) {
        merged[ResultKey::kChannel] = kChannelE2E;
        merged[ResultKey::kResultType] = ResultType::kWakeup;
        merged[ResultKey::kScore] = e2e.result[ResultKey::kScore];
        if (tdnn.state == CoupleState::kNotWokeUp) {
            merged[ResultKey::kWord] = e2e.result[ResultKey::kWord];
            merged[ResultKey::kPinyin] = e2e.result[ResultKey::kPinyin];
        }
    }
    if (e2e.result.isMember(ResultKey::kE2EScore)) {
        merged[ResultKey::kE2EScore] = e2e.result[ResultKey::kE2EScore];
    }
    return Finish(merged);
}

std::optional<MsgInfo> TwoStageJudge::HandleBoundryToNormalResult(int channel, const Json::Value& result) {
    if (channel == kChannelBoundary) {
        return HandleBoundaryResult(result, kModeNormal);
    }
    if (channel == kChannelE2E) {
        ASR_LOGI("HandleBoundryToNormalResult, invalid channel:%{public}d", channel);
        return std::nullopt;
    }
    ASR_LOGW("HandleBoundryToNormalResult, invalid channel:%{public}d", channel);
    // A result from another member than these two that comes before the boundary ends the run as
    // unconfident, whatever it says.
    return Finish(Unconfident(channel));
}

std::optional<MsgInfo> TwoStageJudge::HandleBoundryToCoupleResult(int channel, const Json::Value& result) {
    if (channel == kChannelBoundary) {
        return HandleBoundaryResult(result, kModeCouple);
    }
    // Two results without a boundary end the run, under the channel of the second. If the boundary
    // comes after one, the count stays at 1, and the next report in couple mode makes it 2.
    ++mResultCnt;
    ASR_LOGW("HandleBoundryToCoupleResult, invalid channel:%{public}d, resultCnt:%{public}d", channel, mResultCnt);
    if (mResultCnt < kCoupleSize) {
        return std::nullopt;
    }
    return Finish(Unconfident(channel));
}

// Does not finish the run: the final result comes later, under newMode. The mode is written to the
// shared settings and not kept here, so it stays in force after this run too.
MsgInfo TwoStageJudge::HandleBoundaryResult(const Json::Value& result, DecoderMode newMode) {
    mBoundaryNotWakeup = !IsWakeup(result);
    mSettings.mDecoderMode = newMode;
    return {kAsrEventBoundaryResult, 0, 0, result.toStyledString()};
}

MsgInfo TwoStageJudge::Finish(const Json::Value& result) {
    mFinished = true;
    return {kAsrEventResult, 0, 0, result.toStyledString()};
}

}  // namespace DodazOreduz::Speech::Asr
