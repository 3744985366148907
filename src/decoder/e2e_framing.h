#pragma once

#include <cstdint>

// How the end-to-end networks see audio: one frame of features for every 20 ms unit of a channel, computed from
// that unit and the one before it.
namespace DodazOreduz::Speech::Asr::E2EFraming {

inline constexpr uint32_t kUnitSamples = 320;
inline constexpr uint32_t kUnitBytes = kUnitSamples * sizeof(int16_t);
inline constexpr uint32_t kWindowSamples = 2 * kUnitSamples;

// A streaming network takes a step of 100 ms at a time.
inline constexpr uint32_t kStepUnits = 5;
inline constexpr uint32_t kStreamDimension = 10;
inline constexpr uint32_t kStepFeatures = kStepUnits * kStreamDimension;  // For each channel.

// The other kind takes the last two seconds at once.
inline constexpr uint32_t kHistoryFrames = 99;

}  // namespace DodazOreduz::Speech::Asr::E2EFraming
