#include "frontend/mfcc_dct.h"

#include <algorithm>
#include <cmath>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MfccProcessor";

constexpr double kPi = 3.141592653589793;

}  // namespace

bool MfccDct::Init() {
    if (mInputCount == 0) {
        return false;
    }
    const auto scale = static_cast<float>(std::sqrt(2.0 / mInputCount));
    mMatrix.resize(size_t{mOutputCount} * mInputCount);
    auto element = mMatrix.begin();
    for (uint32_t row = 0; row < mOutputCount; ++row) {
        for (uint32_t column = 0; column < mInputCount; ++column) {
            *element++ = static_cast<float>(std::cos(kPi / mInputCount * (column + 0.5) * row) * scale);
        }
    }
    mReady = true;
    return true;
}

bool MfccDct::Compute(const std::vector<float>& in, std::vector<float>& out) const {
    if (!mReady) {
        ASR_LOGE("DCT not initialized");
        return false;
    }
    const size_t columns = std::min<size_t>(mInputCount, in.size());
    out.resize(mOutputCount);
    for (size_t row = 0; row < mOutputCount; ++row) {
        const float* weights = mMatrix.data() + row * mInputCount;
        double sum = 0.0;
        for (size_t column = 0; column < columns; ++column) {
            sum += weights[column] * in[column];
        }
        out[row] = static_cast<float>(sum);
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
