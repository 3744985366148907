#include "frontend/mfcc_mel_filterbank.h"

#include <cmath>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MfccProcessor";

constexpr double kMinBinSpacing = 1e-6;

float Mel(float frequency) {
    return 1127.0f * std::log(1.0f + frequency / 700.0f);
}

}  // namespace

bool MfccMelFilterbank::Init() {
    if (mOptions.binCount <= 1 || mOptions.filterCount < 0) {
        return false;
    }
    // The last bin is taken for the Nyquist frequency, although it lies one bin below. Models depend on that.
    const auto spacing = static_cast<float>(mOptions.sampleRate * 0.5 / (mOptions.binCount - 1));
    if (std::fabs(spacing) < kMinBinSpacing) {
        return false;
    }
    // The quotients must be floats: as doubles they can fall just short of a whole number.
    const double first = std::trunc(mOptions.lowFrequency / spacing + 1.5);
    const double last = std::trunc(mOptions.highFrequency / spacing);
    const auto inSpectrum = [this](double bin) { return bin >= 0 && bin < mOptions.binCount; };
    if (!inSpectrum(first) || !inSpectrum(last)) {
        return false;
    }
    mFirstBin = static_cast<int32_t>(first);
    mLastBin = static_cast<int32_t>(last);
    ShareOutBins(spacing);
    mReady = true;
    return true;
}

void MfccMelFilterbank::ShareOutBins(float binSpacing) {
    const int32_t filterCount = mOptions.filterCount;
    const float lowMel = Mel(mOptions.lowFrequency);
    const float step = (Mel(mOptions.highFrequency) - lowMel) / static_cast<float>(filterCount + 1);
    // Those of filter -1 and of filter `filterCount` are the edges of the band.
    const auto centre = [=](int32_t filter) { return lowMel + step * static_cast<float>(filter + 1); };

    mShares.clear();
    int32_t upper = 0;
    for (int32_t bin = mFirstBin; bin <= mLastBin; ++bin) {
        const float mel = Mel(binSpacing * static_cast<float>(bin));
        while (upper < filterCount && centre(upper) < mel) {
            ++upper;
        }
        mShares.push_back({upper - 1, (centre(upper) - mel) / (centre(upper) - centre(upper - 1))});
    }
}

bool MfccMelFilterbank::Compute(const std::vector<float>& spectrum, std::vector<float>& filters) const {
    if (!mReady) {
        ASR_LOGE("Mel Filterbank not initialized");
        return false;
    }
    if (spectrum.size() <= static_cast<size_t>(mLastBin)) {
        ASR_LOGE("Input too short to compute filterbank. %{public}lu", static_cast<unsigned long>(spectrum.size()));
        return false;
    }
    filters.assign(mOptions.filterCount, 0.0f);
    const float* magnitude = spectrum.data() + mFirstBin;
    for (const auto& [lower, weight] : mShares) {
        const float lowerPart = *magnitude * weight;
        if (lower >= 0) {
            filters[lower] += lowerPart;
        }
        if (lower + 1 < mOptions.filterCount) {
            filters[lower + 1] += *magnitude - lowerPart;
        }
        ++magnitude;
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
