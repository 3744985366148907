#pragma once

#include <utility>
#include <vector>

#include "frontend/feature_options.h"

namespace DodazOreduz::Speech::Asr {

// Multiplies a frame by a periodic raised-cosine window and pads it with zeros to the FFT size.
class WindowProcessor {
public:
    explicit WindowProcessor(WindowOptions options) : mOptions(std::move(options)) {}

    // False for an unknown window type.
    bool Init();

    // False, with `out` untouched, unless the frame has the frame length and that fits the FFT size.
    bool Compute(const std::vector<float>& frame, std::vector<float>& out) const;

private:
    std::vector<float> mTable;
    bool mReady = false;
    WindowOptions mOptions;
};

}  // namespace DodazOreduz::Speech::Asr
