#pragma once

#include <cstdint>
#include <vector>

#include "compute/nnet_computer.h"
#include "decoder/chunk_features.h"
#include "decoder/stream_result.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {

class E2EDecoder;

inline constexpr ResultMark kWakeupMark{ResultKey::kResultType, ResultType::kWakeup};

// One pass of the owner's streaming network over the audio, with a recurrent state of its own.
class NnetStream {
public:
    // A stream forgets its state after this many units: 4 s.
    static constexpr uint32_t kPeriodUnits = 200;

    // The stream starts once `offset` units have passed.
    NnetStream(E2EDecoder& owner, uint32_t offset);

    // Takes the chunk step by step, up to a wake-up, and returns whether there was one. `result` is that of the last
    // step that was judged. The owner must have an executor.
    bool Decode(ChunkFeatures& chunk, StreamResult& result);

    // Starts afresh, offset included.
    void Reset();

private:
    bool DecodeStep(ChunkFeatures& chunk, size_t step, StreamResult& result);
    bool GetNpuComputeResult(float* features, Utils::NnetTensors& outputs);
    void CreateInputForNpu(float* features);
    void CreateInputForCpu(float* features);
    bool IsWakeup(const Json::Value& result) const;
    void ResetPeriodicity();

    E2EDecoder& mOwner;
    const uint32_t mOffset;
    uint32_t mUnits = 0;        // Since the start or Reset.
    std::vector<float> mState;  // Channel after channel.
    ChunkFeatures::Unit mHeard;
    Utils::NnetTensors mInputs;
};

}  // namespace DodazOreduz::Speech::Asr
