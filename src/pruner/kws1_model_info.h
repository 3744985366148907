#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pruner/job_options.h"

namespace DodazOreduz::Asr {

inline constexpr uint32_t MAX_DNN_NODE = 4052;

// The shape of the DSP's keyword network, and the settings that go with it. The pruner only hands most of them on.
struct Kws1ModelInfo {
    static constexpr uint32_t kMaxWeightLayers = 9;

    uint32_t layerNum = 0;       // Counts the input: `layerNum` - 2 hidden layers, then the output layer.
    uint32_t bottleNodeNum = 0;  // The output width of every hidden layer.
    std::array<uint32_t, kMaxWeightLayers> layersNodeNum{};  // The input width of each hidden layer.
    // For each hidden layer, the fraction bits of its weights and of its biases.
    std::array<int32_t, 20> qValues = {8, 16, 8, 21, 8, 21, 10, 23};

    // For the English decoder.
    std::array<int32_t, 100> decoderParams = {0, 0, 13, 9, 18, 16};
    std::map<int32_t, int32_t> phonesThrd;  // Thresholds by phone id.
    std::vector<uint16_t> delayReport;

    uint32_t e2eBypass = 0;
    uint32_t hiddenSize = 0;
    uint32_t e2eLowThreshold = 0;
    std::array<int16_t, 2> saveActive{};
    std::array<int16_t, 4> dtwParams{};
};

// The job's defaults, overlaid by the JSON text if there is one. A value of the wrong kind ends the reading, and what
// was read stays. Fails only on a network shape that the DSP cannot have.
std::optional<Kws1ModelInfo> InitKws1ModelInfo(const std::optional<std::string>& json, const JobOptions& options);

}  // namespace DodazOreduz::Asr
