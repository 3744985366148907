/*
 * Buffers samples, cuts them into frames kFrameShift apart and computes their features in batches
 * of up to kLanes. Each frame appends mDim floats to one flat buffer, which GetFrame indexes.
 */
#include "toolkit/feat/online_spectral_feature.h"

#include <algorithm>

namespace kaldi {

void OnlineSpectralFeature::AcceptWaveform(const float* samples, size_t count) {
    std::copy_n(samples, count, mSamples.Append(count));
    PowerSpectrum::Batch spectra;
    while (mSamples.End() - mSamples.Begin() >= kFrameLength) {
        const int64_t framesLeft = 1 + (mSamples.End() - mSamples.Begin() - kFrameLength) / kFrameShift;
        const auto numFrames = static_cast<int>(std::min<int64_t>(framesLeft, kLanes));
        mSpectrum.Compute(&mSamples[mSamples.Begin()], numFrames, &spectra);
        for (int i = 0; i < numFrames; ++i) {
            mComputer->Compute(spectra[i], mFeatures.Append(mDim));
        }
        mNumFrames += numFrames;
        // Drops only what precedes the next frame, which may share samples with those just
        // computed.
        mSamples.DiscardBefore(int64_t{mNumFrames} * kFrameShift);
    }
}

void OnlineSpectralFeature::GetFrame(int32_t frame, float* features) const {
    std::copy_n(&mFeatures[int64_t{frame} * mDim], mDim, features);
}

}  // namespace kaldi
