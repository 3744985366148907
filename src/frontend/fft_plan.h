#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The tables and passes of a real FFT of one size. Values are stored as float and combined in double precision.
class FftPlan {
public:
    // `size` is a power of two, at least 4.
    explicit FftPlan(uint32_t size);

    uint32_t Size() const { return mSize; }

    // Replaces Size() samples with X[0], 0, Re X[1], Im X[1], ... The Nyquist bin is dropped.
    void RealFft(float* data) const;

    // The transform of Size() / 2 complex points, with a positive exponent. The inverse undoes it, scale included.
    void Fft(std::complex<float>* points, bool inverse) const;

private:
    void FftPrePartial(std::complex<float>* points) const;
    void Butterflies(std::complex<float>* points) const;
    void Split(std::complex<float>* points) const;

    uint32_t mSize;
    std::vector<std::pair<uint32_t, uint32_t>> mSwaps;  // the bit reversal
    std::vector<std::complex<double>> mTwiddles;        // 1, 2, 4, ... for the successive passes of Butterflies
    std::vector<std::complex<double>> mSplitTwiddles;
};

}  // namespace DodazOreduz::Speech::Asr
