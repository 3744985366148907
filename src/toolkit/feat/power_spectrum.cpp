/*
 * Computes the power spectra of up to four frames at once, with one frame in each lane of a
 * Float4. The steps of Compute share members and depend on their order: Gather fills mFrames,
 * RemoveMean centres them, EmphasizeAndWindow packs them into mPoints, Transform works there in
 * place and Unpack writes the bins. Two neighbouring real samples travel as one complex point, so
 * the transform needs only half as many points, and Unpack separates the two halves again.
 */
#include "toolkit/feat/power_spectrum.h"

#include <algorithm>
#include <cmath>

namespace kaldi {
namespace {

constexpr float kPreemphasis = 0.97f;
constexpr double kWindowExponent = 0.85;

using Complex4 = PowerSpectrum::Complex4;

Complex4 operator+(Complex4 a, Complex4 b) {
    return {a.re + b.re, a.im + b.im};
}

Complex4 operator-(Complex4 a, Complex4 b) {
    return {a.re - b.re, a.im - b.im};
}

Complex4 operator*(Complex4 a, std::complex<float> b) {
    return {a.re * b.real() - a.im * b.imag(), a.re * b.imag() + a.im * b.real()};
}

Complex4 TimesMinusI(Complex4 a) {
    return {a.im, -a.re};
}

Complex4 Conjugate(Complex4 a) {
    return {a.re, -a.im};
}

Float4 SquaredMagnitude(Complex4 a) {
    return a.re * a.re + a.im * a.im;
}

// Writes the four-point transform of a, b, c and d.
inline void Butterfly(Complex4 a, Complex4 b, Complex4 c, Complex4 d, Complex4* out, int stride) {
    // The inputs are copies, so out may point at the places they came from, as it does in
    // Transform.
    const Complex4 evenSum = a + c;
    const Complex4 evenDifference = a - c;
    const Complex4 oddSum = b + d;
    const Complex4 oddDifference = TimesMinusI(b - d);
    out[0] = evenSum + oddSum;
    out[stride] = evenDifference + oddDifference;
    out[2 * stride] = evenSum - oddSum;
    out[3 * stride] = evenDifference - oddDifference;
}

}  // namespace

PowerSpectrum::PowerSpectrum(const FrameExtractionOptions& options) : mDither(options.dither) {
    for (int i = 0; i < kFrameLength; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kFrameLength - 1));
        mWindow[i] = static_cast<float>(std::pow(hann, kWindowExponent));
    }
    for (int k = 0; k < kFftSize; ++k) {
        mRoots[k] = std::polar(1.0, -2 * M_PI * k / kFftSize);
    }
    for (int i = 0; i < kPoints; ++i) {
        int reversed = 0;
        // Reverses the base-4 digits: with three of them, 6 = 012 becomes 210 = 36. The results
        // are stored as uint8_t, so kPoints must not exceed 256.
        for (int place = 1; place < kPoints; place *= 4) {
            reversed = reversed * 4 + i / place % 4;
        }
        mDigitReversed[i] = static_cast<uint8_t>(reversed);
    }
}

void PowerSpectrum::Compute(const float* samples, int numFrames, Batch* spectra) {
    Gather(samples, numFrames);
    // Energy is measured after dither and mean removal, but before emphasis and window change the
    // samples.
    const Float4 energy = RemoveMean();
    EmphasizeAndWindow();
    Transform();
    Unpack(spectra);
    for (int lane = 0; lane < kLanes; ++lane) {
        (*spectra)[lane].energy = energy[lane];
    }
}

void PowerSpectrum::Gather(const float* samples, int numFrames) {
    const float* frames[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
        // Spare lanes repeat the last frame, so nothing beyond the batch is read: two frames fill
        // the lanes as 0, 1, 1, 1. There must be at least one frame.
        frames[lane] = samples + std::min(lane, numFrames - 1) * kFrameShift;
    }
    for (int i = 0; i < kFrameLength; ++i) {
        mFrames[i] = Float4{frames[0][i], frames[1][i], frames[2][i], frames[3][i]};
    }
    if (mDither.IsSilent()) {
        return;
    }
    // Noise is drawn frame by frame and not for spare lanes, so the draws a frame gets don't
    // depend on how frames are batched.
    for (int lane = 0; lane < numFrames; ++lane) {
        for (Float4& sample : mFrames) {
            sample[lane] += mDither.Next();
        }
    }
}

// Returns the energy that is left.
Float4 PowerSpectrum::RemoveMean() {
    Float4 sum = {};
    for (const Float4& sample : mFrames) {
        sum += sample;
    }
    const Float4 mean = sum / static_cast<float>(kFrameLength);
    Float4 energy = {};
    for (Float4& sample : mFrames) {
        sample -= mean;
        energy += sample * sample;
    }
    return energy;
}

// Leaves the points in the order in which the transform takes them.
void PowerSpectrum::EmphasizeAndWindow() {
    // The first sample has none before it and serves as its own predecessor.
    Float4 previous = mFrames[0];
    for (int i = 0; i < kFrameLength; i += 2) {
        const Float4 even = mFrames[i];
        const Float4 odd = mFrames[i + 1];
        // Even samples become real parts and odd ones imaginary parts. Emphasis uses the
        // unemphasized neighbour, which is why previous holds odd itself.
        mPoints[mDigitReversed[i / 2]] = {(even - kPreemphasis * previous) * mWindow[i],
                                          (odd - kPreemphasis * even) * mWindow[i + 1]};
        previous = odd;
    }
    // These points still hold the last call's transform, so the zero padding has to be written
    // each time.
    for (int i = kFrameLength / 2; i < kPoints; ++i) {
        mPoints[mDigitReversed[i]] = Complex4();
    }
}

// Radix 4, decimated in time: each pass joins four transforms of `size` points.
void PowerSpectrum::Transform() {
    for (int size = 1; size < kPoints; size *= 4) {
        for (int first = 0; first < kPoints; first += 4 * size) {
            Complex4* p = &mPoints[first];
            Butterfly(p[0], p[size], p[2 * size], p[3 * size], p, size);
        }
        // A group has 4 * size points, while the table divides the circle into kFftSize. At size 4
        // the first root is thus a sixteenth of the way into the table.
        const int rootStep = kFftSize / (4 * size);
        for (int k = 1; k < size; ++k) {
            const std::complex<float> root1 = mRoots[k * rootStep];
            const std::complex<float> root2 = mRoots[2 * k * rootStep];
            const std::complex<float> root3 = mRoots[3 * k * rootStep];
            for (int first = k; first < kPoints; first += 4 * size) {
                Complex4* p = &mPoints[first];
                Butterfly(p[0], p[size] * root1, p[2 * size] * root2, p[3 * size] * root3, p, size);
            }
        }
    }
}

// Points k and kPoints - k hold the transforms of the even and of the odd samples, which give both of those bins.
void PowerSpectrum::Unpack(Batch* spectra) const {
    const auto store = [spectra](int bin, Complex4 doubled) {
        // The values passed in are twice the true ones, so their power is four times too large.
        const Float4 power = 0.25f * SquaredMagnitude(doubled);
        for (int lane = 0; lane < kLanes; ++lane) {
            (*spectra)[lane].power[bin] = power[lane];
        }
    };
    for (int k = 0; k <= kPoints / 2; ++k) {
        // The remainder pairs point 0 with itself.
        const Complex4 mirrored = Conjugate(mPoints[(kPoints - k) % kPoints]);
        const Complex4 even = mPoints[k] + mirrored;
        const Complex4 odd = TimesMinusI(mPoints[k] - mirrored) * mRoots[k];
        store(k, even + odd);
        // For k = 0 the second bin would be kPoints, which is not stored. For k = kPoints / 2 both
        // bins are the same one and get the same power.
        if (k > 0) {
            store(kPoints - k, even - odd);
        }
    }
}

}  // namespace kaldi
