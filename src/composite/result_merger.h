#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "composite/channel_recognized_result.h"
#include "composite/msg_info.h"
#include "composite/report_holds.h"
#include "utils/message.h"

namespace DodazOreduz::Speech::Asr {

// What a merger knows of its composite, and what it can ask of it.
struct MergeContext {
    // The audio channels, at least one. Channel numbers below it are the TDNN side and the others the end-to-end side;
    // modulo it they name the audio channel.
    int compositeNum = 1;
    int64_t channelSlotNum = 1;            // All channel numbers are below it.
    std::map<uint32_t, int> decoderTypes;  // By decoder id.
    std::set<std::string> mistakeCmdWords;

    // Asks the members other than `decoderId` to answer at the chunk, and returns how many will.
    std::function<uint32_t(uint32_t chunk, uint32_t decoderId, int decoderType)> requestSync;
    std::function<bool(ReportHolds::Side side)> beginReportHold;
    std::function<std::string()> selfDefWakeupWord;
    std::function<void(const MsgInfo& info)> notify;
};

// Turns the events of the multi-channel composite's members into the composite's own. It has no thread and no lock.
//
// The first wake-up opens a cycle: the other members are asked to decode as far and to send what they have. When all
// have answered, the derived strategy sends at most one result, and the next cycle begins. Reports pass at any time.
class ResultMerger {
public:
    explicit ResultMerger(MergeContext context);
    virtual ~ResultMerger() = default;

    // Ignores all but results and sync events. A JSON value of the wrong type throws Json::LogicError.
    void ProcessDecoderEvents(const Utils::Message& message);

protected:
    using Records = std::vector<ChannelRecognizedResult>;

    static constexpr uint32_t kNoDecoderId = UINT32_MAX;
    static constexpr int kNoDecoderType = 9;

    virtual void HandleWhatResultMsg(const Utils::Message& message) = 0;
    // Decides, and ends with ResetResult.
    virtual void CallbackResult(const Utils::Message& message) = 0;
    virtual void ResetResult();

    int GetDecoderTypeByDecoderId(uint32_t decoderId) const;
    bool IsMistakeCmd(const std::string& word) const { return mContext.mistakeCmdWords.count(word) != 0; }

    // Passes on, and returns true for, a report that a member has made for all channels itself.
    bool ReportDirectly(const Utils::Message& message, const Json::Value& json) const;
    void HandleReportResultMsg(const ChannelRecognizedResult& record) const;

    void SetSyncChunkNum(uint32_t chunk, uint32_t decoderId, int channel, bool isBatch);
    bool AllSynced() const { return mSyncSignalCnt == mDecoderNum; }

    // The record with its channel number reduced to that of the audio channel.
    ChannelRecognizedResult AtChannelPosition(ChannelRecognizedResult record) const;
    // Adds the record, unless its channel has one with a score as high.
    static void KeepBestOfChannel(Records& records, const ChannelRecognizedResult& record);
    // Gives each audio channel that has no record an empty one.
    void FillChannelRecognizeResult();
    // The wake-up that mHighestResult and mChannelResults describe.
    std::string BuildResult() const;

    const MergeContext mContext;

    bool mIsWakeup = false;
    ChannelRecognizedResult mHighestResult;
    Records mChannelResults;

private:
    uint32_t mSyncSignalCnt = 0;  // The member that woke first counts too.
    uint32_t mDecoderNum;         // The signals that close a cycle.
};

}  // namespace DodazOreduz::Speech::Asr
