#pragma once

#include <cstdint>
#include <vector>

#include "frontend/feature_options.h"

namespace DodazOreduz::Speech::Asr {

// The DCT-II with every row scaled by sqrt(2 / inputs). Row 0 too, so it is not orthonormal; models depend on that.
class MfccDct {
public:
    explicit MfccDct(const DctOptions& options) : mInputCount(options.inputCount), mOutputCount(options.outputCount) {}

    // False without inputs.
    bool Init();

    // Missing inputs count as zero and surplus ones are ignored.
    bool Compute(const std::vector<float>& in, std::vector<float>& out) const;

private:
    bool mReady = false;
    uint32_t mInputCount;
    uint32_t mOutputCount;
    std::vector<float> mMatrix;  // one row for each output
};

}  // namespace DodazOreduz::Speech::Asr
