#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "toolkit/feat/sliding_buffer.h"
#include "toolkit/feat/spectral_features.h"

namespace kaldi {

// MFCC, filterbank or PLP features of a stream. A frame is ready with its last sample and never changes.
class OnlineSpectralFeature {
public:
    template <typename Options>
    explicit OnlineSpectralFeature(const Options& options)
        : mSpectrum(options.frame_opts), mComputer(MakeSpectralComputer(options)), mDim(mComputer->Dim()) {}

    int32_t Dim() const { return mDim; }
    int32_t NumFramesReady() const { return mNumFrames; }

    void AcceptWaveform(const float* samples, size_t count);

    // The frame must be ready and not discarded.
    void GetFrame(int32_t frame, float* features) const;

    void DiscardFramesBefore(int32_t frame) { mFeatures.DiscardBefore(int64_t{frame} * mDim); }

private:
    PowerSpectrum mSpectrum;
    std::unique_ptr<SpectralComputer> mComputer;
    int32_t mDim;
    int32_t mNumFrames = 0;
    SlidingBuffer<float> mSamples;  // from the start of the next frame
    SlidingBuffer<float> mFeatures;
};

}  // namespace kaldi
