#pragma once

#include <cstdint>
#include <string>

#include "toolkit/search/lattice.h"

namespace kaldi {

class LatticeFasterOnlineDecoder;
class TransitionModel;

// Holds when all of its conditions do. Times are in seconds.
struct OnlineEndpointRule {
    bool must_contain_nonsilence = true;
    float min_trailing_silence = 1.0f;
    float max_relative_cost = kInfiniteCost;  // of the best path that ends in a final state
    float min_utterance_length = 0.0f;
};

// The utterance has ended when any rule holds.
struct OnlineEndpointConfig {
    std::string silence_phones;  // phone ids joined by ":"
    OnlineEndpointRule rule1{false, 5.0f, kInfiniteCost, 0.0f};
    OnlineEndpointRule rule2{true, 0.5f, 2.0f, 0.0f};
    OnlineEndpointRule rule3{true, 1.0f, 8.0f, 0.0f};
    OnlineEndpointRule rule4{true, 2.0f, kInfiniteCost, 0.0f};
    OnlineEndpointRule rule5{false, 0.0f, kInfiniteCost, 20.0f};
};

// The number of silence frames that end the current best path. Throws if the list of phones is malformed.
int32_t TrailingSilenceLength(const TransitionModel& transitions, const std::string& silencePhones,
                              const LatticeFasterOnlineDecoder& decoder);

bool EndpointDetected(const OnlineEndpointConfig& config, int32_t numFrames, int32_t trailingSilenceFrames,
                      float frameShiftSeconds, float finalRelativeCost);

bool EndpointDetected(const OnlineEndpointConfig& config, const TransitionModel& transitions, float frameShiftSeconds,
                      const LatticeFasterOnlineDecoder& decoder);

}  // namespace kaldi
