/*
 * Chooses between the result texts of two streams and labels a result's channels by score.
 * ResultMark looks for a key with a given value, in one entry or along the channels. The two
 * getters use it to see which stream qualifies, and turn to scores when both do equally.
 * MarkBestChannelsAsReport works on a single result and changes it in place.
 */
#include "decoder/stream_result.h"

#include <algorithm>

#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EDecoder";

const Json::Value& Entry(const Json::Value& result, uint32_t channel) {
    // Through const access a missing member or index reads as null, which gives "" as text and 0
    // as a score. A result that did not parse therefore needs no case of its own.
    return result[ResultKey::kBatchResultInfo][channel];
}

float Score(const Json::Value& entry) {
    return entry[ResultKey::kScore].asFloat();
}

void WarnIfNeitherParsed(const StreamResult& first, const StreamResult& second) {
    if (first.json.isNull() && second.json.isNull()) {
        ASR_LOGW("get result string failed");
    }
}

}  // namespace

bool ResultMark::IsIn(const Json::Value& entry) const {
    return entry[key].asString() == value;
}

uint32_t ResultMark::FirstChannelIn(const Json::Value& result, uint32_t channelNum) const {
    uint32_t channel = 0;
    while (channel < channelNum && !IsIn(Entry(result, channel))) {
        ++channel;
    }
    return channel;
}

std::string GetPhoneResultString(const StreamResult& first, const StreamResult& second, ResultMark mark) {
    WarnIfNeitherParsed(first, second);
    if (!mark.IsIn(second.json)) {
        return mark.IsIn(first.json) ? first.text : std::string();
    }
    return mark.IsIn(first.json) && Score(first.json) > Score(second.json) ? first.text : second.text;
}

std::string GetMxcResultString(const StreamResult& first, const StreamResult& second, ResultMark mark,
                               uint32_t channelNum) {
    WarnIfNeitherParsed(first, second);
    const uint32_t inFirst = mark.FirstChannelIn(first.json, channelNum);
    const uint32_t inSecond = mark.FirstChannelIn(second.json, channelNum);
    // A stream without the mark has channelNum here, which is above every index, so it loses to
    // one that has it: with 4 channels, 2 against 4 picks the first stream.
    if (inFirst != inSecond) {
        return inFirst < inSecond ? first.text : second.text;
    }
    if (inFirst == channelNum) {
        return {};
    }
    // Cannot wrap below zero: with no channels both searches return 0, which equals channelNum,
    // and the function has returned above.
    const uint32_t last = channelNum - 1;
    return Score(Entry(first.json, last)) > Score(Entry(second.json, last)) ? first.text : second.text;
}

void MarkBestChannelsAsReport(Json::Value& result) {
    const uint32_t channelNum = result.get(ResultKey::kBatchNum, 0).asUInt();
    // Starting at 0 means that if all scores are negative, no channel is reported.
    float best = 0.0f;
    for (uint32_t channel = 0; channel < channelNum; ++channel) {
        best = std::max(best, Score(Entry(result, channel)));
    }
    for (uint32_t channel = 0; channel < channelNum; ++channel) {
        Json::Value& entry = result[ResultKey::kBatchResultInfo][channel];
        // Exact comparison works because `best` is a copy of one of these scores or 0. Ties are
        // all marked: 0.4, 0.9, 0.9 reports the last two.
        entry[ResultKey::kResultType] = Score(entry) == best ? ResultType::kReport : "";
    }
}

}  // namespace DodazOreduz::Speech::Asr
