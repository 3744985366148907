/*
 * Counts the members' answers in a wake-up cycle, keeps the best record of each audio channel and
 * writes the outgoing JSON. Results go to the derived class, which parses them and calls back into
 * the helpers here; sync events are counted here, and the last one leads to CallbackResult. The
 * derived class has to set mIsWakeup before SetSyncChunkNum, or no cycle opens, and to finish with
 * ResetResult, because a new cycle opens only from a count of 0.
 */
#include "composite/result_merger.h"

#include <json/value.h>

#include <algorithm>
#include <utility>

#include "decoder/asr_decoder_listener.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MxcDecoderComposite";

auto FindChannel(std::vector<ChannelRecognizedResult>& records, int channel) {
    return std::find_if(records.begin(), records.end(), [=](const auto& record) { return record.channel == channel; });
}

}  // namespace

ResultMerger::ResultMerger(MergeContext context)
    : mContext(std::move(context)), mDecoderNum(mContext.decoderTypes.size()) {}

void ResultMerger::ProcessDecoderEvents(const Utils::Message& message) {
    if (message.mId == kAsrEventResult) {
        HandleWhatResultMsg(message);
    } else if (message.mId == kAsrEventSyncReached && ++mSyncSignalCnt == mDecoderNum) {
        CallbackResult(message);
    }
}

// mDecoderNum keeps its last value, which is at least 1 after a cycle, so AllSynced is false while
// the count is 0.
void ResultMerger::ResetResult() {
    mSyncSignalCnt = 0;
    mIsWakeup = false;
    mHighestResult.ClearResult();
    mChannelResults.clear();
}

int ResultMerger::GetDecoderTypeByDecoderId(uint32_t decoderId) const {
    const auto entry = mContext.decoderTypes.find(decoderId);
    return entry == mContext.decoderTypes.end() ? kNoDecoderType : entry->second;
}

bool ResultMerger::ReportDirectly(const Utils::Message& message, const Json::Value& json) const {
    if (json[ResultKey::kReportType].asString() != ResultKey::kMultiChannelReport) {
        return false;
    }
    ASR_LOGI("multi_channel_report");
    mContext.notify({static_cast<int>(message.mId), message.mArg1, message.mArg2, message.mText});
    return true;
}

// A report on a blocked side is dropped, not kept for later. The side comes from the full channel
// number: with compositeNum 4, channel 3 holds the TDNN side and channel 4 the end-to-end side.
void ResultMerger::HandleReportResultMsg(const ChannelRecognizedResult& record) const {
    const auto side = record.channel < mContext.compositeNum ? ReportHolds::kTdnnSide : ReportHolds::kE2ESide;
    if (!mContext.beginReportHold(side)) {
        return;
    }
    Json::Value report;
    report[ResultKey::kResultType] = ResultType::kReport;
    report[ResultKey::kWord] = record.reportWord;
    report[ResultKey::kChannel] = record.channel;
    report[ResultKey::kScore] = record.score;
    report[ResultKey::kReportWithWakeup] = record.reportWithWakeup;
    report[ResultKey::kReportType] = record.reportType;
    report[ResultKey::kDecoderId] = record.decoderId;
    report[ResultKey::kDecoderTypeId] = GetDecoderTypeByDecoderId(record.decoderId);
    mContext.notify({kAsrEventReport, 0, 0, report.toStyledString()});
}

void ResultMerger::SetSyncChunkNum(uint32_t chunk, uint32_t decoderId, int channel, bool isBatch) {
    ASR_LOGI(
        "is wakeup: %{public}d, sync signal cnt: %{public}u, decoder id: %{public}u, channel: %{public}d, "
        "isBatchMode: %{public}d",
        mIsWakeup, mSyncSignalCnt, decoderId, channel, isBatch);
    // Only the first wake-up of a cycle asks; later ones find the count above 0. If requestSync
    // returns 2, mDecoderNum becomes 3 and the count 1, so two sync events close the cycle. If it
    // returns 0, both are 1 and AllSynced is true at once.
    if (mIsWakeup && mSyncSignalCnt == 0) {
        mDecoderNum = 1 + mContext.requestSync(chunk, decoderId, GetDecoderTypeByDecoderId(decoderId));
        mSyncSignalCnt = 1;
    }
}

// Brings both sides onto one position: with compositeNum 4, channels 2 and 6 both become 2 and
// then compete in KeepBestOfChannel.
ChannelRecognizedResult ResultMerger::AtChannelPosition(ChannelRecognizedResult record) const {
    record.channel %= mContext.compositeNum;
    return record;
}

void ResultMerger::KeepBestOfChannel(Records& records, const ChannelRecognizedResult& record) {
    const auto kept = FindChannel(records, record.channel);
    if (kept == records.end()) {
        records.push_back(record);
    } else if (record.score > kept->score) {
        *kept = record;
    }
}

// Appends at the end, so the list is not sorted by channel: with three channels and a first record
// for 1, the order is 1, 0, 2. The size test relies on at most one record per channel, as
// KeepBestOfChannel ensures.
void ResultMerger::FillChannelRecognizeResult() {
    if (mChannelResults.size() >= static_cast<size_t>(mContext.compositeNum)) {
        return;
    }
    for (int position = 0; position < mContext.compositeNum; ++position) {
        if (FindChannel(mChannelResults, position) == mChannelResults.end()) {
            mChannelResults.emplace_back().channel = position;
        }
    }
}

std::string ResultMerger::BuildResult() const {
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kWakeup;
    result[ResultKey::kWord] = mHighestResult.word;
    result[ResultKey::kScore] = mHighestResult.score;
    result[ResultKey::kEnergy] = mHighestResult.energy;
    // mHighestResult keeps the full channel number, so it is reduced here; the records below are
    // expected to be reduced already.
    result[ResultKey::kChannel] = mHighestResult.channel % mContext.compositeNum;

    Json::Value& entries = result[ResultKey::kResultInfo];
    for (const ChannelRecognizedResult& record : mChannelResults) {
        Json::Value& entry = entries.append(Json::objectValue);
        entry[ResultKey::kInfoChannelNum] = record.channel;
        entry[ResultKey::kInfoWord] = record.word;
        entry[ResultKey::kInfoScore] = record.score;
        entry[ResultKey::kInfoEnergy] = record.energy;
        entry[ResultKey::kWordStartFrame] = record.wordStartFrame;
        entry[ResultKey::kWordEndFrame] = record.wordEndFrame;
        entry[ResultKey::kWordEndToEndFrame] = record.wordEndToEndFrame;
        entry[ResultKey::kTimeInterval] = record.timeInterval;
        entry[ResultKey::kTriggerType] = record.triggerType;
        // An empty record has decoder id 0, and so shows that member's type.
        entry[ResultKey::kDecoderTypeId] = GetDecoderTypeByDecoderId(record.decoderId);
    }
    return result.toStyledString();
}

}  // namespace DodazOreduz::Speech::Asr
