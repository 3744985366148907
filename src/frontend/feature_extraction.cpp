#include "frontend/feature_extraction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FeatureExtraction";

constexpr uint32_t kLargestRefusedFftSize = 258;
constexpr int kFftToAmpLogMark = 226;  // A fixed part of that function's error line.

}  // namespace

void FeatureExtraction::VecLogFloat(const std::vector<float>& in, std::vector<float>& out) const {
    out.resize(in.size());
    std::transform(in.begin(), in.end(), out.begin(),
                   [](float value) { return std::log(std::max(value, std::numeric_limits<float>::epsilon())); });
}

bool FeatureExtraction::RealFftFloat(const std::vector<float>& frame, std::vector<float>& spectrum) {
    const auto size = static_cast<uint32_t>(frame.size());
    if (size <= kLargestRefusedFftSize) {
        ASR_LOGE("fftSize(%{public}u) is too small", size);
        return false;
    }
    if ((size & (size - 1)) != 0) {
        ASR_LOGE("fftSize(%{public}u) is not a power of two", size);
        return false;
    }
    if (!mFft || mFft->Size() != size) {
        mFft.emplace(size);
    }
    spectrum = frame;
    mFft->RealFft(spectrum.data());
    return true;
}

bool FeatureExtraction::FftToAmp(const std::vector<float>& spectrum, std::vector<float>& power) const {
    const size_t bins = spectrum.size() / 2;
    if (bins == 0) {
        ASR_LOGE("%{public}s %{public}d, len(%{public}u) invalid", __func__, kFftToAmpLogMark, 0u);
        return false;
    }
    power.resize(bins);
    power[0] = spectrum[0] * spectrum[0];
    for (size_t bin = 1; bin < bins; ++bin) {
        const float real = spectrum[2 * bin];
        const float imaginary = spectrum[2 * bin + 1];
        power[bin] = real * real + imaginary * imaginary;
    }
    return true;
}

void FeatureExtraction::AmpSqrt(const std::vector<float>& power, std::vector<float>& magnitude) const {
    magnitude.resize(power.size());
    std::transform(power.begin(), power.end(), magnitude.begin(),
                   [](float value) { return std::sqrt(std::fabs(value)); });
}

}  // namespace DodazOreduz::Speech::Asr
