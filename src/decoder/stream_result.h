#pragma once

// Reading and choosing among the results of the two network streams.

#include <json/value.h>

#include <cstdint>
#include <string>

namespace DodazOreduz::Speech::Asr {

// What the post-processor made of a stream's latest step.
struct StreamResult {
    std::string text;
    Json::Value json;  // Null unless there is a text that parses.
};

// A member of a result, as text.
struct ResultMark {
    const char* key;
    const char* value;

    bool IsIn(const Json::Value& entry) const;

    // The first channel of "BatchResultInfo" that has the mark, or `channelNum`.
    uint32_t FirstChannelIn(const Json::Value& result, uint32_t channelNum) const;
};

// The text that has the mark, or "". If both have it, the higher score wins and `second` a tie.
std::string GetPhoneResultString(const StreamResult& first, const StreamResult& second, ResultMark mark);

// The text that has the mark at an earlier channel, or "". If both have it first at the same channel, the scores of
// the last channel decide, whichever that channel was.
std::string GetMxcResultString(const StreamResult& first, const StreamResult& second, ResultMark mark,
                               uint32_t channelNum);

// Gives the best-scoring entries of "BatchResultInfo" the result type "report", and the others an empty one.
void MarkBestChannelsAsReport(Json::Value& result);

}  // namespace DodazOreduz::Speech::Asr
