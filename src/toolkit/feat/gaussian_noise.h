#pragma once

#include <random>

namespace kaldi {

// Every stream draws the same numbers, so that a recognition can be repeated.
class GaussianNoise {
public:
    // NOLINTNEXTLINE(cert-msc51-cpp): the engine keeps its fixed seed.
    explicit GaussianNoise(float stddev) : mStddev(stddev) {}

    bool IsSilent() const { return mStddev == 0; }
    float Next() { return IsSilent() ? 0 : mStddev * mNormal(mEngine); }

private:
    float mStddev;
    std::minstd_rand mEngine;
    std::normal_distribution<float> mNormal;
};

}  // namespace kaldi
