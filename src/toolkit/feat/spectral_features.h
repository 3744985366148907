#pragma once

#include <memory>

#include "toolkit/feat/feature_options.h"
#include "toolkit/feat/power_spectrum.h"

namespace kaldi {

// Turns the spectrum of a frame into its features.
class SpectralComputer {
public:
    virtual ~SpectralComputer() = default;

    virtual int Dim() const = 0;
    virtual void Compute(const FrameSpectrum& spectrum, float* features) = 0;
};

// Each throws a toolkit error if its options are out of range.
std::unique_ptr<SpectralComputer> MakeSpectralComputer(const MfccOptions& options);
std::unique_ptr<SpectralComputer> MakeSpectralComputer(const FbankOptions& options);
std::unique_ptr<SpectralComputer> MakeSpectralComputer(const PlpOptions& options);

}  // namespace kaldi
