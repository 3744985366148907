/*
 * Sorts the members' JSON results by decoder type and result type, and decides what goes up. A
 * wake-up is compared with the best so far, opens the cycle if it is the first, and is then saved
 * for its channel. Words are gathered beside this and consulted only when a result is about to be
 * sent. A low-threshold report or pre-wake-up raises a flag that lasts for one message, since
 * CallbackResult follows at once and resets it.
 */
#include "composite/score_merger.h"

#include <json/value.h>

#include "decoder/asr_decoder_listener.h"
#include "decoder/decoder_type.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MxcDecoderComposite";

}  // namespace

void ScoreMerger::HandleWhatResultMsg(const Utils::Message& message) {
    Json::Value json;
    if (Utils::StringUtil::ParseJsonStr(message.mText, json) &&
        (ReportDirectly(message, json) || !HandleMemberResult(json))) {
        return;
    }
    // AllSynced holds here when the wake-up just handled found no other member to wait for. No
    // sync event would then come to close the cycle, so the result itself does.
    if (mLowThresReport || mPreWakeup || AllSynced()) {
        CallbackResult(message);
    }
}

// False if the result is no member's.
bool ScoreMerger::HandleMemberResult(const Json::Value& json) {
    // A missing id reads as kNoDecoderId, the largest value of the type, and so is not mistaken
    // for member 0.
    const uint32_t decoderId = json.get(ResultKey::kDecoderId, kNoDecoderId).asUInt();
    if (decoderId == kNoDecoderId) {
        ASR_LOGE("handle e2e and tdnn composite, decoder id not exist");
        return false;
    }
    switch (GetDecoderTypeByDecoderId(decoderId)) {
        case kNoDecoderType:
            ASR_LOGE("handle e2e and tdnn composite, decoder type is invalid");
            return false;
        case kDecoderReserved:
        case kDecoderConformer:
            ASR_LOGE("handle e2e and tdnn composite, decoder msg no need process");
            return true;
        case kDecoderE2E:
            HandleE2EResult(json, decoderId);
            return true;
        default:
            HandleTdnnResult(json, decoderId);
            return true;
    }
}

void ScoreMerger::HandleTdnnResult(const Json::Value& json, uint32_t decoderId) {
    const std::string type = json[ResultKey::kResultType].asString();
    if (type == ResultType::kLowThresReport) {
        if (mIsWakeup) {
            ASR_LOGI("low thres report cancel, has wakeup");
        } else {
            mLowThresReport = true;
            ASR_LOGI("low thres report");
        }
        return;
    }
    // Returns before GetRecognizedWord, so the word of a report does not count in CheckNotNotify.
    if (type == ResultType::kReport) {
        HandleReport(json, decoderId);
        return;
    }

    GetRecognizedWord(json);
    if (type == ResultType::kPreWakeup && !mIsWakeup && !mPreWakeup) {
        mPreWakeup = true;
        ASR_LOGI("recognize pre wakeup");
    } else if (type == ResultType::kWakeup) {
        HandleWakeupResultMsg(json, decoderId, /*isBatch=*/false);
    } else {
        ASR_LOGI("recognize failed, invalid result type");
    }
}

// An end-to-end member's results are read as a batch, even a single one. Without a batch number
// the count is 0 and nothing is handled. A report ends the loop, so the items after it are not
// read.
void ScoreMerger::HandleE2EResult(const Json::Value& json, uint32_t decoderId) {
    const int count = json[ResultKey::kBatchNum].asInt();
    for (int i = 0; i < count; ++i) {
        const Json::Value& item = json[ResultKey::kBatchResultInfo][i];
        const std::string type = item[ResultKey::kResultType].asString();
        if (type == ResultType::kReport) {
            HandleReport(item, decoderId);
            return;
        }
        GetRecognizedWord(item);
        if (type == ResultType::kWakeup) {
            HandleWakeupResultMsg(item, decoderId, /*isBatch=*/count > 1);
        } else {
            ASR_LOGI("recognize failed, invalid result type");
        }
    }
}

// Even a report with a bad channel goes up.
void ScoreMerger::HandleReport(const Json::Value& json, uint32_t decoderId) const {
    ChannelRecognizedResult record;
    record.decoderId = decoderId;
    ParseChannelInfo(json, mContext.channelSlotNum, record);
    HandleReportResultMsg(record);
}

// The order matters: UpdateHighestScoreChannelInfo sets mIsWakeup, which SetSyncChunkNum needs to
// open the cycle. A wake-up with score 0 is saved for its channel but opens nothing.
void ScoreMerger::HandleWakeupResultMsg(const Json::Value& json, uint32_t decoderId, bool isBatch) {
    ChannelRecognizedResult record;
    record.decoderId = decoderId;
    if (!ParseChannelInfo(json, mContext.channelSlotNum, record)) {
        return;
    }
    UpdateHighestScoreChannelInfo(record);
    SetSyncChunkNum(record.trunkCntDecoded, decoderId, record.channel, isBatch);
    SaveChannelInfo(record);
}

// A cycle starts from 0, which is the score that a TDNN member's final result has: that does not wake.
void ScoreMerger::UpdateHighestScoreChannelInfo(const ChannelRecognizedResult& record) {
    // On a tie the earlier wake-up stays: after a score of 5 on channel 1, another 5 on channel 2
    // changes nothing, while a 6 takes over without a second sync request.
    if (record.score > mHighestResult.score) {
        mHighestResult = record;
        mIsWakeup = true;
        mPreWakeup = false;
    }
}

void ScoreMerger::SaveChannelInfo(const ChannelRecognizedResult& record) {
    KeepBestOfChannel(mChannelResults, AtChannelPosition(record));
    FillChannelRecognizeResult();
}

// The keys are full channel numbers, so the two sides of an audio channel keep separate words,
// which CheckNotNotify tells apart. A newer word replaces the older one even when its result does
// not wake.
void ScoreMerger::GetRecognizedWord(const Json::Value& json) {
    if (!json.isMember(ResultKey::kWord)) {
        ASR_LOGI("can not parse recognized word");
        return;
    }
    if (!json.isMember(ResultKey::kChannel)) {
        ASR_LOGI("can not parse channel");
        return;
    }
    const int channel = json[ResultKey::kChannel].asInt();
    if (channel < 0 || channel >= mContext.channelSlotNum) {
        ASR_LOGE("invalid channel: %{public}d", channel);
        return;
    }
    mChannelWords[channel] = json[ResultKey::kWord].asString();
}

// The reset comes even when nothing is sent. Otherwise the sync count would stay above 0 and no
// later wake-up could open a cycle.
void ScoreMerger::CallbackResult(const Utils::Message& message) {
    if (!CheckNotNotify()) {
        mContext.notify({kAsrEventResult, 0, 0, ResultText(message)});
    }
    ResetResult();
}

std::string ScoreMerger::ResultText(const Utils::Message& message) const {
    if (mIsWakeup) {
        return BuildResult();
    }
    if (mLowThresReport) {
        return message.mText;
    }
    if (!mPreWakeup) {
        return {};
    }
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kPreWakeup;
    return result.toStyledString();
}

// True holds the result back. With compositeNum 2, a word from mistakeCmdWords on channel 0 and
// the wake word on channel 3 give one mistake and an end-to-end wake, so nothing is sent. If
// channel 1 has the wake word too, the TDNN side confirms it and the result goes up.
bool ScoreMerger::CheckNotNotify() const {
    int mistakes = 0;
    bool e2eWake = false;
    for (const auto& [channel, word] : mChannelWords) {
        const bool isWake = word == WakeWord::kDefault || word == WakeWord::kDefaultPinyin;
        if (isWake && channel < mContext.compositeNum) {
            ASR_LOGI("find tdnn wakeup word, channel: %{public}d, word: %{public}s", channel, word.c_str());
            return false;
        }
        if (IsMistakeCmd(word)) {
            ++mistakes;
            ASR_LOGI("find target word, channel: %{public}d, cnt: %{public}d, word: %{public}s", channel, mistakes,
                     word.c_str());
        }
        if (isWake) {
            ASR_LOGI("find e2e wakeup word, channel: %{public}d, word: %{public}s", channel, word.c_str());
            e2eWake = true;
        }
    }
    return e2eWake && mistakes > 0;
}

void ScoreMerger::ResetResult() {
    ResultMerger::ResetResult();
    mPreWakeup = false;
    mLowThresReport = false;
    mChannelWords.clear();
}

}  // namespace DodazOreduz::Speech::Asr
