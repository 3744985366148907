/*
 * Computes a table of window weights once and then applies it to frames. Init must succeed before
 * Compute, which reads the table and the options but changes neither. The table holds one weight
 * for each sample of a frame.
 */
#include "frontend/window_processor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FeatureExtraction";

constexpr double kTwoPi = 6.283185307179586;

struct WindowShape {
    const char* type;
    double mean;
    double swing;
};

constexpr WindowShape kShapes[] = {
    {kHanningWindow, 0.5, 0.5},
    {kHammingWindow, 0.54, 0.46},
};

}  // namespace

bool WindowProcessor::Init() {
    const uint32_t length = mOptions.frameLength;
    const auto* shape = std::find_if(std::begin(kShapes), std::end(kShapes),
                                     [this](const WindowShape& known) { return mOptions.type == known.type; });
    // A frame length of 0 passes with any type: the table is then empty, and the loop below never
    // touches `shape`.
    if (length != 0 && shape == std::end(kShapes)) {
        ASR_LOGE("no match for %{public}s window type", mOptions.type.c_str());
        return false;
    }
    mTable.resize(length);
    for (uint32_t i = 0; i < length; ++i) {
        // Dividing by `length`, not `length - 1`, makes the window periodic: four Hanning weights
        // are 0, 0.5, 1 and 0.5.
        mTable[i] = static_cast<float>(shape->mean - shape->swing * std::cos(kTwoPi * i / length));
    }
    mReady = true;
    return true;
}

bool WindowProcessor::Compute(const std::vector<float>& frame, std::vector<float>& out) const {
    if (!mReady) {
        ASR_LOGE("window processor not initialized");
        return false;
    }
    if (frame.size() != mOptions.frameLength || mOptions.fftSize < frame.size()) {
        ASR_LOGE("size invalid. inputSize:%{public}u, outputSize:%{public}u, windowSize:%{public}u",
                 static_cast<unsigned>(frame.size()), mOptions.fftSize, mOptions.frameLength);
        return false;
    }
    out.resize(mOptions.fftSize);
    // The returned iterator stands after the last product: 400 samples in an FFT size of 512 leave
    // 112 zeros to fill.
    const auto padding = std::transform(mTable.begin(), mTable.end(), frame.begin(), out.begin(), std::multiplies());
    std::fill(padding, out.end(), 0.0f);
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
