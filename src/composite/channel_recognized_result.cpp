/*
 * Fills a per-channel record from a decoder's JSON and resets such a record between uses. Parsing
 * checks the channel first and reads the other values only for a channel within the slots. The
 * decoder id never comes from the JSON here, so the caller sets it before parsing, also because
 * the closing log line prints it.
 */
#include "composite/channel_recognized_result.h"

#include <json/value.h>

#include <utility>

#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MxcDecoderComposite";

}  // namespace

// Starts from a fresh record and carries the two kept fields over, so a field added later is reset
// without a change here.
void ChannelRecognizedResult::ClearResult() {
    ChannelRecognizedResult cleared;
    cleared.decoderId = decoderId;
    cleared.resultType = std::move(resultType);
    *this = std::move(cleared);
}

bool ParseChannelInfo(const Json::Value& json, int64_t channelSlotNum, ChannelRecognizedResult& record) {
    // A missing channel becomes -1 and fails the range check. With 4 slots, channels 0 to 3 pass
    // and 4 does not. The rejected number stays in the record.
    record.channel = json.get(ResultKey::kChannel, -1).asInt();
    if (record.channel < 0 || record.channel >= channelSlotNum) {
        ASR_LOGE("parse channel info, invalid channel id %{public}d", record.channel);
        return false;
    }
    // From here on a missing member reads as null, which converts to 0, false or an empty string,
    // so absent values are not an error.
    record.score = json[ResultKey::kScore].asFloat();
    record.energy = json[ResultKey::kEnergy].asFloat();
    record.word = json[ResultKey::kWord].asString();
    record.resultType = json[ResultKey::kResultType].asString();
    record.wordStartFrame = json[ResultKey::kWordStartFrame].asUInt();
    record.wordEndFrame = json[ResultKey::kWordEndFrame].asUInt();
    record.wordEndToEndFrame = json[ResultKey::kWordEndToEndFrame].asUInt();
    record.trunkCntDecoded = json[ResultKey::kTrunkCntDecoded].asUInt();
    record.timeInterval = json[ResultKey::kTimeInterval].asInt();
    record.triggerType = json[ResultKey::kTriggerType].asInt();
    record.reportWithWakeup = json[ResultKey::kReportWithWakeup].asBool();
    record.reportType = json[ResultKey::kReportType].asString();
    record.reportResult = json[ResultKey::kReportResult].asBool();
    record.reportWord = json[ResultKey::kReportWord].asString();
    ASR_LOGI(
        "parse channel info, decoder info: %{public}u, %{public}d, %{public}u, %{public}f, %{public}s, "
        "report info: %{public}d, %{public}d",
        record.decoderId, record.channel, record.trunkCntDecoded, record.score, record.resultType.c_str(),
        record.reportWithWakeup, record.reportResult);
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
