/*
 * Turns a frame's power spectrum into log mel energies or one of two kinds of cepstra. Each route
 * begins with triangular mel filters; one then takes logs and applies a cosine transform, the
 * other compresses the filter outputs, fits an all-pole model and converts that to cepstra.
 * Matrices and weights are worked out on construction, and Compute only applies them. The two
 * cepstral computers keep scratch vectors as members, so one object must not compute two frames at
 * once.
 */
#include "toolkit/feat/spectral_features.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "toolkit/feat/banded_matrix.h"
#include "toolkit/io/error.h"
#include "toolkit/matrix/dct.h"

namespace kaldi {
namespace {

constexpr double kNyquist = kSampleRate / 2.0;
constexpr int kMinMelBins = 3;

// The floor, about 1.2e-7, gives a silent frame a log of about -15.9 instead of minus infinity.
float FlooredLog(float energy) {
    return std::log(std::max(energy, std::numeric_limits<float>::epsilon()));
}

// The weight rises from 1 at cepstrum 0 to 12 at cepstrum 11, offsetting the smaller size of
// higher cepstra.
double Lifter(int cepstrum) {
    constexpr double kLength = 22;
    return 1 + kLength / 2 * std::sin(M_PI * cepstrum / kLength);
}

// Overlapping triangles, equally spaced on the mel axis.
class MelScale {
public:
    explicit MelScale(const MelBanksOptions& options) : mNumBins(options.num_bins) {
        if (mNumBins < kMinMelBins || mNumBins > kSpectrumBins) {
            KALDI_ERROR("Bad number of mel bins: ", mNumBins);
        }
        const double low = options.low_freq;
        // Zero or less counts down from half the sample rate, so -400 means 400 Hz below it.
        const double high = options.high_freq > 0 ? options.high_freq : kNyquist + options.high_freq;
        if (!(low >= 0 && low < high && high <= kNyquist)) {
            KALDI_ERROR("Bad mel frequency range: ", low, " to ", high, " Hz");
        }
        mLow = ToMel(low);
        // The outer triangles end on the limits, hence one gap more than there are bins: 3 bins
        // over 400 mels are centred 100, 200 and 300 above the low end.
        mSpacing = (ToMel(high) - mLow) / (mNumBins + 1);
    }

    double CenterHz(int bin) const { return kCornerHz * std::expm1(Center(bin) / kMelsPerLog); }

    BandedMatrix Filters() const {
        std::vector<double> mels(kSpectrumBins);
        for (int k = 0; k < kSpectrumBins; ++k) {
            mels[k] = ToMel(k * kNyquist / kSpectrumBins);
        }
        // Distance is measured in mels, not Hz. The weight falls from 1 at the centre to 0 one
        // spacing away, so halfway between two centres each filter takes half.
        return BandedMatrix(mNumBins, kSpectrumBins, [&](int bin, int k) {
            return std::max(0.0, 1 - std::abs(mels[k] - Center(bin)) / mSpacing);
        });
    }

private:
    static constexpr double kMelsPerLog = 1127;
    static constexpr double kCornerHz = 700;

    static double ToMel(double hz) { return kMelsPerLog * std::log1p(hz / kCornerHz); }
    double Center(int bin) const { return mLow + (bin + 1) * mSpacing; }

    int mNumBins;
    double mLow;
    double mSpacing;
};

class FbankComputer final : public SpectralComputer {
public:
    explicit FbankComputer(const MelBanksOptions& options) : mFilters(MelScale(options).Filters()) {}

    int Dim() const override { return mFilters.NumRows(); }

    void Compute(const FrameSpectrum& spectrum, float* features) override {
        mFilters.Multiply(spectrum.power.data(), features);
        std::transform(features, features + Dim(), features, FlooredLog);
    }

private:
    BandedMatrix mFilters;
};

BandedMatrix LifteredDct(int numCepstra, int numBins) {
    if (numCepstra < 1 || numCepstra > numBins) {
        KALDI_ERROR("Bad number of cepstra: ", numCepstra, " from ", numBins, " mel bins");
    }
    // Folding the lifter into the rows saves a separate pass over each frame's cepstra.
    return BandedMatrix(numCepstra, numBins,
                        [numBins](int k, int bin) { return Lifter(k) * DctWeight(k, bin, numBins); });
}

class MfccComputer final : public SpectralComputer {
public:
    explicit MfccComputer(const MfccOptions& options)
        : mFbank(options.mel_opts),
          mDct(LifteredDct(options.num_ceps, mFbank.Dim())),
          mUseEnergy(options.use_energy),
          mLogEnergies(mFbank.Dim()) {}

    int Dim() const override { return mDct.NumRows(); }

    void Compute(const FrameSpectrum& spectrum, float* features) override {
        mFbank.Compute(spectrum, mLogEnergies.data());
        mDct.Multiply(mLogEnergies.data(), features);
        if (mUseEnergy) {
            // Overwrites the cepstrum 0 that the transform has just written, so it has to come
            // after Multiply.
            features[0] = FlooredLog(spectrum.energy);
        }
    }

private:
    // Must stay declared ahead of mDct and mLogEnergies, whose initialisers call its Dim().
    FbankComputer mFbank;
    BandedMatrix mDct;
    bool mUseEnergy;
    std::vector<float> mLogEnergies;
};

constexpr int kLpcOrder = 12;

// In these the index is the lag or the order, so a predictor's first element is unused.
using LpcVector = std::array<float, kLpcOrder + 1>;

// The inverse cosine transform of the mel bins, with the first and the last one repeated at half weight.
BandedMatrix AutocorrelationTransform(int numBins) {
    return BandedMatrix(kLpcOrder + 1, numBins, [numBins](int lag, int bin) {
        // The numBins + 2 points run evenly from 0 to pi. At lag 0 the weights sum to 1, so bins
        // that all hold 1 give an autocorrelation of 1.
        const auto term = [&](int point) { return std::cos(M_PI * lag * point / (numBins + 1)) / (numBins + 1); };
        return term(bin + 1) + (bin == 0 ? term(0) / 2 : 0) + (bin == numBins - 1 ? term(numBins + 1) / 2 : 0);
    });
}

// Levinson's recursion. A frame without energy predicts nothing.
LpcVector Predictor(const LpcVector& autocorrelation) {
    // Rounding can push a reflection to 1 or beyond; without this floor the error would reach zero
    // or turn negative and end the recursion early.
    constexpr float kMinErrorShare = 1e-5f;
    LpcVector predictor = {};
    float error = autocorrelation[0];
    for (int order = 1; order <= kLpcOrder && error > 0; ++order) {
        // The update reads old coefficients from the opposite end: at order 3, element 1 needs the
        // old element 2 and element 2 the old element 1.
        const LpcVector shorter = predictor;
        float unexplained = autocorrelation[order];
        for (int j = 1; j < order; ++j) {
            unexplained -= shorter[j] * autocorrelation[order - j];
        }
        // For autocorrelations 1, 0.5 and 0.25, order 1 gives 0.5 and leaves an error of 0.75;
        // order 2 finds 0.25 - 0.5 * 0.5 = 0 unexplained and adds nothing.
        const float reflection = unexplained / error;
        for (int j = 1; j < order; ++j) {
            predictor[j] -= reflection * shorter[order - j];
        }
        predictor[order] = reflection;
        error *= std::max(1 - reflection * reflection, kMinErrorShare);
    }
    return predictor;
}

// Gets the cepstra of the all-pole model straight from its predictor, in rising order because each
// needs the lower ones. With predictor[1] = 0.5 and the rest 0, cepstrum[1] is 0.5 and cepstrum[2]
// is 0.5 * 0.5 / 2 = 0.125.
LpcVector Cepstrum(const LpcVector& predictor) {
    LpcVector cepstrum = {};
    for (int n = 1; n <= kLpcOrder; ++n) {
        float sum = 0;
        for (int j = 1; j < n; ++j) {
            sum += static_cast<float>(n - j) * predictor[j] * cepstrum[n - j];
        }
        cepstrum[n] = predictor[n] + sum / static_cast<float>(n);
    }
    return cepstrum;
}

// Approximates the ear's sensitivity as a factor on power: 0 at 0 Hz, about 0.17 at 1000 Hz and
// 0.67 at 4000 Hz.
double EqualLoudness(double hz) {
    const double square = hz * hz;
    return std::pow(square / (square + 1.6e5), 2) * (square + 1.44e6) / (square + 9.61e6);
}

class PlpComputer final : public SpectralComputer {
public:
    explicit PlpComputer(const MelScale& scale)
        : mFilters(scale.Filters()), mToAutocorrelation(AutocorrelationTransform(mFilters.NumRows())) {
        for (int bin = 0; bin < mFilters.NumRows(); ++bin) {
            mSensitivity.push_back(static_cast<float>(EqualLoudness(scale.CenterHz(bin))));
        }
        mLoudness.resize(mSensitivity.size());
        for (int n = 0; n <= kLpcOrder; ++n) {
            mLifter[n] = static_cast<float>(Lifter(n));
        }
    }

    int Dim() const override { return kLpcOrder + 1; }

    void Compute(const FrameSpectrum& spectrum, float* features) override {
        constexpr float kCompression = 0.33333f;
        mFilters.Multiply(spectrum.power.data(), mLoudness.data());
        for (size_t bin = 0; bin < mLoudness.size(); ++bin) {
            mLoudness[bin] = std::pow(mLoudness[bin] * mSensitivity[bin], kCompression);
        }
        LpcVector autocorrelation;
        mToAutocorrelation.Multiply(mLoudness.data(), autocorrelation.data());
        const LpcVector cepstrum = Cepstrum(Predictor(autocorrelation));
        // The predictor does not keep the model's gain and cepstrum[0] is just 0, so the frame's
        // own energy fills this place.
        features[0] = FlooredLog(spectrum.energy);
        for (int n = 1; n <= kLpcOrder; ++n) {
            features[n] = mLifter[n] * cepstrum[n];
        }
    }

private:
    BandedMatrix mFilters;
    BandedMatrix mToAutocorrelation;
    std::vector<float> mSensitivity;
    std::vector<float> mLoudness;
    LpcVector mLifter;
};

}  // namespace

std::unique_ptr<SpectralComputer> MakeSpectralComputer(const MfccOptions& options) {
    return std::make_unique<MfccComputer>(options);
}

std::unique_ptr<SpectralComputer> MakeSpectralComputer(const FbankOptions& options) {
    return std::make_unique<FbankComputer>(options.mel_opts);
}

std::unique_ptr<SpectralComputer> MakeSpectralComputer(const PlpOptions& options) {
    return std::make_unique<PlpComputer>(MelScale(options.mel_opts));
}

}  // namespace kaldi
