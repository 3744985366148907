#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <string>

namespace DodazOreduz::Speech::Asr {

// What one member of the multi-channel composite says of one channel.
struct ChannelRecognizedResult {
    uint32_t decoderId = 0;
    int32_t channel = 0;
    float score = 0.0f;
    float energy = 0.0f;
    std::string word;
    std::string resultType;
    uint32_t wordStartFrame = 0;
    uint32_t wordEndFrame = 0;
    uint32_t wordEndToEndFrame = 0;
    uint32_t trunkCntDecoded = 0;
    int32_t timeInterval = 0;
    int32_t triggerType = 0;
    bool reportWithWakeup = false;
    std::string reportType;
    bool reportResult = false;
    std::string reportWord;

    // All but `decoderId` and `resultType`.
    void ClearResult();
};

// Reads all but the decoder id. If the channel is not one of the slots, it reads only that and returns false.
// A value of the wrong type throws Json::LogicError.
bool ParseChannelInfo(const Json::Value& json, int64_t channelSlotNum, ChannelRecognizedResult& record);

}  // namespace DodazOreduz::Speech::Asr
