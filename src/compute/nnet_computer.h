#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "compute/computer_config.h"

namespace DodazOreduz::Speech::Utils {

// A tensor's buffer and its size in bytes.
using NnetTensor = std::pair<std::shared_ptr<void>, uint32_t>;
using NnetTensors = std::vector<NnetTensor>;

// A tensor that points into `values` without owning or copying them. Executors keep no input beyond the call.
inline NnetTensor BorrowTensor(float* values, size_t count) {
    return {std::shared_ptr<void>(std::shared_ptr<void>(), values), static_cast<uint32_t>(count * sizeof(float))};
}

enum NnetResult : int {
    kNnetSuccess = 0,
    kNnetFailure = 1,
    kNnetNullInput = 2,
    kNnetTimeout = 4,       // or still busy with an operation that timed out
    kNnetServiceReset = 6,  // the next Compute loads the model again
};

// The bounds that the decoders put on a run and on a model load.
inline constexpr int kNnetRunTimeoutMs = 400;
inline constexpr int kNnetLoadTimeoutMs = 1000;

// Runs one neural network. Every int result is 0 for success; the NPU executor's others are an NnetResult.
class INnetComputer {
public:
    virtual ~INnetComputer() = default;

    // Call it once. An executor whose Init failed is unusable, and has given back what it held.
    virtual int Init(const ComputerConfig& config) = 0;

    // Optional: otherwise the first Compute loads the model.
    virtual int LoadModel(int /*loadTimeoutMs*/) { return kNnetSuccess; }

    // Takes one tensor for each of the network's inputs and appends a new one for each of its outputs.
    virtual int Compute(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs, int loadTimeoutMs) = 0;

    virtual void UnloadModel() {}

    // Call it before dropping the executor, or a pooled one keeps its slot. Calling it again does nothing.
    virtual void UnInit() = 0;
};

}  // namespace DodazOreduz::Speech::Utils
