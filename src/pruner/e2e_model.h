#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pruner/kws1_model_info.h"

namespace DodazOreduz::Asr {

// The DSP's end-to-end keyword network, which comes quantised already.
struct E2EModel {
    struct Array {
        int32_t fractionBits = 0;
        std::vector<int16_t> values;
    };

    int32_t continueNum = 0;
    int32_t wakeupThreshold = 0;
    std::array<Array, 6> arrays;
};

// Reads the lines "CONTINUE_NUM n" and "WAKEUP_THRESHOLD n", then six times "length: n bits: n" and "{v,v,...}".
// Fails if an n is 0 or an array has not the length that its head gives.
std::optional<E2EModel> ParseE2EModel(const std::string& text);

// The model's block of the resource, up to and with its end marker. Fails if the DSP has no room for it.
std::optional<std::string> PackE2EModel(const E2EModel& model, const Kws1ModelInfo& info);

}  // namespace DodazOreduz::Asr
