/*
 * Checks the feature extraction step by step (FFT, window, mel filters) and then as a whole. The
 * expected values come from slow, direct formulas in double precision or from small cases worked
 * out by hand, so they share no code with what they test. DftBin serves both the FFT test and
 * ReferenceMfcc, which in turn serves the test on speech.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <random>

#include "frontend/mfcc_processor.h"
#include "support/files.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::FloatNear;
using testing::Pointwise;

// The parts have to fit together: 640 samples are windowed and padded to 1024, the FFT makes 512
// bins of them, and the 40 filters feed 10 coefficients.
const FeatureOptions kWakeupOptions{{40, 512, 16000, 40, 7800}, {"hanning", 640, 1024}, {40, 10}};

// Sums one bin of a transform of the given size directly, with a negative exponent. A frame
// shorter than that counts as padded with zeros, since zeros would add nothing.
template <typename T>
std::complex<double> DftBin(const std::vector<T>& frame, size_t bin, size_t size) {
    std::complex<double> sum;
    for (size_t t = 0; t < frame.size(); ++t) {
        sum += static_cast<double>(frame[t]) * std::polar(1.0, -2 * M_PI * static_cast<double>(bin * t) / size);
    }
    return sum;
}

// kWakeupOptions from the textbook formulas, in double precision.
std::vector<float> ReferenceMfcc(const std::vector<int16_t>& samples) {
    std::vector<double> frame;
    for (size_t i = 0; i < 640; ++i) {
        // The squared sine is the periodic Hann window: 0 at sample 0, 1 at sample 320, and it
        // would be 0 again at sample 640.
        frame.push_back(samples[i] / 32767.0 * std::pow(std::sin(M_PI * i / 640), 2));
    }
    const auto mel = [](double hz) { return 1127 * std::log1p(hz / 700); };
    std::vector<double> filters(40);
    // The same bins that the MelFilterbank test expects for these options. Bin 3 lies at about 47
    // Hz, above the lower edge of 40 Hz, and is still left out, so the loop must not start
    // earlier.
    for (size_t bin = 4; bin <= 498; ++bin) {
        const double magnitude = std::abs(DftBin(frame, bin, 1024));
        // The position on the mel scale in steps between filters: 0 at 40 Hz, 41 at 7800 Hz, with
        // the peak of filter f at f + 1. A bin at 3.25 gives 0.75 of its magnitude to filter 2 and
        // 0.25 to filter 3. Bin 511, not 512, is taken as 8000 Hz.
        const double position = (mel(bin * 8000.0 / 511) - mel(40)) / (mel(7800) - mel(40)) * 41;
        for (size_t f = 0; f < 40; ++f) {
            filters[f] += magnitude * std::max(0.0, 1 - std::fabs(position - (f + 1)));
        }
    }
    std::vector<float> cepstrum(10);
    for (size_t r = 0; r < 10; ++r) {
        for (size_t f = 0; f < 40; ++f) {
            // A DCT with the same scale for every row, row 0 included. The logarithm has no floor
            // here, so this reference is of no use for silence.
            cepstrum[r] += std::sqrt(2.0 / 40) * std::cos(M_PI * (f + 0.5) * r / 40) * std::log(filters[f]);
        }
    }
    return cepstrum;
}

TEST(RealFft, IsTheFourierTransformWithoutTheNyquistBin) {
    // One processor serves both sizes, so it must cope with a change of size between calls.
    MfccProcessor processor;
    std::mt19937 random(1);
    for (const size_t size : {512, 1024}) {
        std::vector<float> frame(size);
        std::generate(frame.begin(), frame.end(), [&] { return std::uniform_real_distribution(-1.0f, 1.0f)(random); });
        std::vector<float> expected;
        // Real and imaginary parts alternate, so size / 2 bins fill exactly size floats and leave
        // no room for bin size / 2.
        for (size_t bin = 0; bin < size / 2; ++bin) {
            const std::complex<float> value(DftBin(frame, bin, size));
            expected.insert(expected.end(), {value.real(), value.imag()});
        }
        std::vector<float> spectrum;
        ASSERT_TRUE(processor.RealFftFloat(frame, spectrum));
        EXPECT_THAT(spectrum, Pointwise(FloatNear(2e-5), expected));
    }
}

TEST(RealFft, ASineInTheMiddleBinIsNegativeImaginary) {
    std::vector<float> sine(1024);
    for (size_t t = 0; t < sine.size(); ++t) {
        sine[t] = static_cast<float>(std::sin(2 * M_PI * 256 * t / 1024));
    }
    std::vector<float> expected(1024);
    // The sine completes 256 periods in 1024 samples, so its whole weight of 1024 / 2 falls on bin
    // 256, whose imaginary part is at index 513.
    expected[2 * 256 + 1] = -512;
    std::vector<float> spectrum;
    ASSERT_TRUE(MfccProcessor().RealFftFloat(sine, spectrum));
    EXPECT_THAT(spectrum, Pointwise(FloatNear(1e-4), expected));
}

TEST(RealFft, RefusesSmallSizesAndOthersThanPowersOfTwo) {
    // 256 is a power of two but too small, and 640 is large enough but no power of two.
    for (const size_t size : {0, 256, 640}) {
        std::vector<float> spectrum;
        EXPECT_FALSE(MfccProcessor().RealFftFloat(std::vector<float>(size, 1.0f), spectrum)) << size;
        EXPECT_TRUE(spectrum.empty());
    }
}

TEST(Fft, HasAPositiveExponentAndAnInverse) {
    using Points = std::vector<std::complex<float>>;
    // A plan for 8 real values transforms 4 complex points in place.
    const FftPlan plan(8);
    const Points given = {{1, 2}, {3, 0}, {0, 0}, {0, 0}};
    // With a positive exponent point k is (1 + 2i) + 3 * i^k, which gives 1 + 5i for k = 1; a
    // negative one would give 1 - i there. The inverse must also divide by 4 to return the input.
    const std::pair<bool, Points> steps[] = {{false, {{4, 2}, {1, 5}, {-2, 2}, {1, -1}}}, {true, given}};
    Points points = given;
    for (const auto& [inverse, expected] : steps) {
        plan.Fft(points.data(), inverse);
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_LT(std::abs(points[k] - expected[k]), 1e-6) << k;
        }
    }
}

TEST(WindowProcessor, IsPeriodicAndPadsWithZeros) {
    // Over 4 samples the periodic window is 0, 0.5, 1, 0.5, here times the input 2; a symmetric
    // one would end on 0. The last two of the 6 values are padding.
    const std::pair<const char*, std::vector<float>> cases[] = {{"hanning", {0, 1, 2, 1, 0, 0}},
                                                                {"hanming", {0.16f, 1.08f, 2, 1.08f, 0, 0}}};
    for (const auto& [type, expected] : cases) {
        WindowProcessor window({type, 4, 6});
        // Too long and filled with nines, so Compute has to set the size and write the zeros
        // itself.
        std::vector<float> out(8, 9.0f);
        EXPECT_FALSE(window.Compute({2, 2, 2, 2}, out));
        ASSERT_TRUE(window.Init());
        EXPECT_FALSE(window.Compute({2, 2, 2}, out));
        ASSERT_TRUE(window.Compute({2, 2, 2, 2}, out));
        EXPECT_THAT(out, Pointwise(FloatNear(1e-6), expected));
    }
    EXPECT_FALSE(WindowProcessor({"Hanning", 4, 6}).Init());
}

TEST(MelFilterbank, UsesTheBinsBetweenItsEdges) {
    const struct {
        MelBankOptions options;
        int first;
        int last;
    } cases[] = {{kWakeupOptions.melBank, 4, 498}, {{}, 1, 511}};
    for (const auto& c : cases) {
        MfccMelFilterbank bank(c.options);
        ASSERT_TRUE(bank.Init());
        EXPECT_EQ(bank.FirstBin(), c.first);
        EXPECT_EQ(bank.LastBin(), c.last);
        std::vector<float> filters;
        // The spectrum must reach the last bin: with 498 as the last one, 498 values are too few
        // and 499 are enough.
        EXPECT_FALSE(bank.Compute(std::vector<float>(c.last), filters));
        EXPECT_TRUE(bank.Compute(std::vector<float>(c.last + 1), filters));
    }
    // Refused are a single bin, a sample rate of 0, and an upper edge of 9000 Hz, which is above
    // half the sample rate.
    for (const MelBankOptions& bad : {MelBankOptions{40, 1}, {40, 512, 0}, {40, 512, 16000, 0, 9000}}) {
        EXPECT_FALSE(MfccMelFilterbank(bad).Init());
    }
}

TEST(Mfcc, FollowsTheTextbookFormulasOnSpeech) {
    const std::vector<int16_t> speech = Testing::ReadWav(Testing::DataPath("audio/wake_1.wav"));
    MfccProcessor processor;
    ASSERT_TRUE(processor.Init(kWakeupOptions));
    // Takes frames from the middle of the clip, where every filter gets some energy and the
    // reference needs no floor for its logarithm.
    for (const size_t fifth : {2, 3}) {
        const auto start = speech.begin() + speech.size() * fifth / 5;
        const std::vector<int16_t> frame(start, start + 640);
        std::vector<float> features;
        ASSERT_TRUE(processor.Compute(frame, 640, features));
        EXPECT_THAT(features, Pointwise(FloatNear(2e-4), ReferenceMfcc(frame)));
    }
}

TEST(Mfcc, SilenceLiesOnTheLogFloor) {
    MfccProcessor processor;
    ASSERT_TRUE(processor.Init(kWakeupOptions));
    std::vector<float> features;
    ASSERT_TRUE(processor.Compute(std::vector<int16_t>(640), 640, features));
    // All 40 filters give the same logarithm, -27, so the first coefficient is sqrt(2 / 40) * 40 *
    // -27 = -241.495. The other rows are cosines that add up to 0.
    EXPECT_THAT(features, Pointwise(FloatNear(1e-3), std::vector<float>{-241.495f, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Mfcc, RefusesOtherFrameLengthsAndUseAfterUninit) {
    MfccProcessor processor;
    ASSERT_TRUE(processor.Init(kWakeupOptions));
    std::vector<float> features;
    // The length passed and the length of the vector are checked separately, so either one being
    // off is enough for a refusal.
    EXPECT_FALSE(processor.Compute(std::vector<int16_t>(640), 639, features));
    EXPECT_FALSE(processor.Compute(std::vector<int16_t>(639), 640, features));
    processor.Uninit();
    EXPECT_FALSE(processor.Compute(std::vector<int16_t>(640), 640, features));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
