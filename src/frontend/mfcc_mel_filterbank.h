#pragma once

#include <cstdint>
#include <vector>

#include "frontend/feature_options.h"

namespace DodazOreduz::Speech::Asr {

// Triangular filters, evenly spaced on the mel scale, over a magnitude spectrum.
class MfccMelFilterbank {
public:
    explicit MfccMelFilterbank(const MelBankOptions& options) : mOptions(options) {}

    // False if the options give a negative number of filters, no bin spacing, or a band outside the spectrum.
    bool Init();

    // False if the spectrum ends before LastBin().
    bool Compute(const std::vector<float>& spectrum, std::vector<float>& filters) const;

    // The bins in use, both included.
    int32_t FirstBin() const { return mFirstBin; }
    int32_t LastBin() const { return mLastBin; }

private:
    // A bin is shared by the two filters between whose centres it lies.
    struct BinShare {
        int32_t lowerFilter;  // -1 below the first centre
        float lowerWeight;
    };

    void ShareOutBins(float binSpacing);

    bool mReady = false;
    MelBankOptions mOptions;
    int32_t mFirstBin = 0;
    int32_t mLastBin = 0;
    std::vector<BinShare> mShares;  // from mFirstBin on
};

}  // namespace DodazOreduz::Speech::Asr
