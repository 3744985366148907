#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

// IEEE 754 binary16 storage. Widening is exact, and a NaN keeps its ten fraction bits as the top ones. Narrowing
// truncates toward zero, and a magnitude of 65536 or more becomes infinity. Real is float or double.
namespace kaldi {

// Reads `count` halves and widens them. The caller checks the stream and discards the values if it has failed.
template <typename Real>
void HalfRead(std::istream& is, Real* data, int64_t count);

// Narrows `count` values and writes two bytes for each.
template <typename Real>
void HalfWrite(std::ostream& os, const Real* data, int64_t count);

// The half of a double. Every NaN gets a fraction of all ones, whereas a float NaN keeps its top ten fraction bits.
uint16_t float2half_impl(double value);

}  // namespace kaldi
