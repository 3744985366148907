#pragma once

#include <json/forwards.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pruner/job_options.h"

namespace DodazOreduz::Asr {

// Four 16-bit words, which only the DSP interprets.
using Kws1HotWordThres = std::array<uint16_t, 4>;

// How the DSP searches and judges. What no source sets is 0.
struct Thresholds {
    int16_t beam = 0;  // These four in Q9.
    int16_t beamDelta = 0;
    int16_t phoneConfiThreshold = 0;
    int16_t consonantConfiThreshold = 0;
    uint8_t sentenceConfiThreshold = 0;  // Q8.
    uint8_t combineJudgeThreshold = 0;
    uint8_t unconfidentPhoneNum = 0;
    uint8_t secondChanceThreshold = 0;
    std::vector<Kws1HotWordThres> hotWords;
};

// The count of unconfident phones that the solo-word JSON has for the phrase, or else by default.
std::optional<int32_t> GetUnconfidentNum(const std::string& soloJson, const std::string& phrase, MultiModelType scene);

// From the all-model JSON; nothing if that has no thresholds for the job. The scene must not be the codec.
std::optional<Thresholds> GetAllModelThresConf(const Json::Value& root, const std::string& phrase,
                                               const JobOptions& options);

// From lines of a tag, a tab and a number; `unconfidentNum` overrides the text's count. A malformed line is skipped.
// Fails beyond 200 lines, and on a combine-judge or second-chance value that is no number.
std::optional<Thresholds> ParseThresholdText(const std::string& text, bool wakeupType,
                                             std::optional<int32_t> unconfidentNum);

}  // namespace DodazOreduz::Asr
