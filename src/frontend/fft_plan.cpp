#include "frontend/fft_plan.h"

#include <algorithm>
#include <cmath>

namespace DodazOreduz::Speech::Asr {
namespace {

using Wide = std::complex<double>;
using Narrow = std::complex<float>;

// Models were trained with exactly these digits.
constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.14159265358979;

// The standard operator takes a slow road for the sake of infinities.
Wide Times(Wide a, Wide b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Appends exp(i * k * angle) for k below `count`, each found by turning the one before.
void AppendTurns(double angle, uint32_t count, std::vector<Wide>& turns) {
    const double halfSine = std::sin(angle / 2);
    const Wide step(-2 * halfSine * halfSine, std::sin(angle));
    Wide turn = 1;
    for (uint32_t k = 0; k < count; ++k) {
        turns.push_back(turn);
        turn += Times(turn, step);
    }
}

// `index` with its bits mirrored; `count` is the power of two that bounds it.
uint32_t ReverseBits(uint32_t index, uint32_t count) {
    uint32_t reversed = 0;
    for (uint32_t bit = 1; bit < count; bit *= 2) {
        reversed = reversed * 2 + ((index & bit) != 0 ? 1 : 0);
    }
    return reversed;
}

}  // namespace

FftPlan::FftPlan(uint32_t size) : mSize(size) {
    const uint32_t count = size / 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (const uint32_t mirror = ReverseBits(i, count); i < mirror) {
            mSwaps.emplace_back(i, mirror);
        }
    }
    for (uint32_t half = 1; half < count; half *= 2) {
        AppendTurns(kTwoPi / (2 * half), half, mTwiddles);
    }
    AppendTurns(kPi / count, count / 2, mSplitTwiddles);
}

void FftPlan::RealFft(float* data) const {
    auto* points = reinterpret_cast<Narrow*>(data);
    Fft(points, false);
    Split(points);
}

void FftPlan::Fft(Narrow* points, bool inverse) const {
    const uint32_t count = mSize / 2;
    FftPrePartial(points);
    Butterflies(points);
    if (inverse) {
        // Bin -k of the forward transform is bin k of the inverse.
        std::reverse(points + 1, points + count);
        std::for_each(points, points + count, [count](Narrow& point) { point /= static_cast<float>(count); });
    }
}

void FftPlan::FftPrePartial(Narrow* points) const {
    for (const auto& [a, b] : mSwaps) {
        std::swap(points[a], points[b]);
    }
}

// Radix 2, on points in bit-reversed order.
void FftPlan::Butterflies(Narrow* points) const {
    const uint32_t count = mSize / 2;
    const Wide* twiddles = mTwiddles.data();
    for (uint32_t half = 1; half < count; twiddles += half, half *= 2) {
        for (Narrow* block = points; block < points + count; block += 2 * half) {
            for (uint32_t k = 0; k < half; ++k) {
                const Wide even = block[k];
                const Wide odd = Times(twiddles[k], block[k + half]);
                block[k] = Narrow(even + odd);
                block[k + half] = Narrow(even - odd);
            }
        }
    }
}

// Takes the spectra of the even and the odd samples apart and joins them into that of the whole frame.
void FftPlan::Split(Narrow* points) const {
    const uint32_t count = mSize / 2;
    for (uint32_t k = 1; k < count / 2; ++k) {
        const Narrow mirror = std::conj(points[count - k]);
        const Narrow difference = points[k] - mirror;
        const Wide even = 0.5 * Wide(points[k] + mirror);
        const Wide odd = Times(mSplitTwiddles[k], 0.5 * Wide(difference.imag(), -difference.real()));
        points[k] = Narrow(std::conj(even + odd));
        points[count - k] = Narrow(even - odd);
    }
    points[count / 2] = std::conj(points[count / 2]);
    points[0] = points[0].real() + points[0].imag();
}

}  // namespace DodazOreduz::Speech::Asr
