/*
 * Converts arrays of float or double to and from 16-bit halves. HalfRead fetches a block and
 * widens it, through Widen for float and WidenToDouble for double, and HalfWrite sends each value
 * through Narrow before it writes the block. Narrow leaves the arithmetic to float2half_impl but
 * handles float NaNs itself. Halves are stored in the machine's byte order.
 */
#include "toolkit/io/half.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "toolkit/io/bit_cast.h"

namespace kaldi {
namespace {

constexpr uint16_t kSign = 0x8000;
constexpr uint16_t kInfinity = 0x7C00;
constexpr uint16_t kSmallestNormal = 0x0400;
constexpr uint16_t kFraction = 0x03FF;
constexpr int kFractionBits = 10;
constexpr int kExtraFloatFractionBits = 13;
constexpr uint32_t kExtraFloatBias = (127 - 15) << 23;
constexpr int kMinExponent = -14;
// The worth of the lowest fraction bit in a subnormal half: 2^-14 / 2^10.
constexpr float kSubnormalStep = 0x1p-24f;
constexpr double kOverflow = 65536.0;

// Halves pass through a block on the stack: widening in place would have to run backwards and one by one.
constexpr int64_t kBlockSize = 8192;
using Block = std::array<uint16_t, kBlockSize>;

// Selects by masks, so that a loop over it vectorises.
float Widen(uint16_t half) {
    const int32_t magnitude = half & ~kSign;
    // Negating an unsigned 1 sets all 32 bits and negating 0 sets none, which makes a mask.
    const uint32_t isSubnormal = -static_cast<uint32_t>(magnitude < kSmallestNormal);
    const uint32_t isSpecial = -static_cast<uint32_t>(magnitude >= kInfinity);
    // The half 0x3C00, which is 1.0, becomes 0x07800000 by the shift and 0x3F800000 with the bias.
    // For infinities and NaNs the bias is added twice, which lifts the exponent from 31 to 31 +
    // 112 + 112 = 255.
    const uint32_t normal = (magnitude << kExtraFloatFractionBits) + kExtraFloatBias + (isSpecial & kExtraFloatBias);
    const auto subnormal = BitCast<uint32_t>(static_cast<float>(magnitude) * kSubnormalStep);
    const uint32_t sign = static_cast<uint32_t>(half & kSign) << 16;
    return BitCast<float>(sign | (isSubnormal & subnormal) | (~isSubnormal & normal));
}

// A NaN is built bit by bit: converting the float would set the quiet bit of a signalling one.
double WidenToDouble(uint16_t half) {
    if ((half & ~kSign) <= kInfinity) {
        return Widen(half);
    }
    constexpr int kExtraDoubleFractionBits = 52 - kFractionBits;
    constexpr uint64_t kDoubleSpecialExponent = uint64_t{0x7FF} << 52;
    const uint64_t sign = static_cast<uint64_t>(half & kSign) << 48;
    const uint64_t fraction = static_cast<uint64_t>(half & kFraction) << kExtraDoubleFractionBits;
    return BitCast<double>(sign | kDoubleSpecialExponent | fraction);
}

uint16_t Narrow(double value) {
    return float2half_impl(value);
}

uint16_t Narrow(float value) {
    if (!std::isnan(value)) {
        return float2half_impl(value);
    }
    const auto bits = BitCast<uint32_t>(value);
    return ((bits >> 16) & kSign) | kInfinity | ((bits >> kExtraFloatFractionBits) & kFraction);
}

}  // namespace

uint16_t float2half_impl(double value) {
    const uint16_t sign = std::signbit(value) ? kSign : 0;
    const double magnitude = std::fabs(value);
    if (std::isnan(value)) {
        return sign | kInfinity | kFraction;
    }
    // Values from 65504 up to this limit truncate to 65504, the largest finite half.
    if (magnitude >= kOverflow) {
        return sign | kInfinity;
    }
    // The leading one of a normal number carries into the exponent field; a subnormal has none.
    const int exponent = std::max(std::ilogb(magnitude), kMinExponent);
    // For zero, ilogb gives a hugely negative number, which max raises to -14, and steps comes to
    // 0. 1.5 has exponent 0 and steps 1536, so the result is 14 * 1024 + 1536 = 0x3E00.
    const int steps = static_cast<int>(std::ldexp(magnitude, kFractionBits - exponent));
    return sign | (((exponent - kMinExponent) << kFractionBits) + steps);
}

template <typename Real>
void HalfRead(std::istream& is, Real* data, int64_t count) {
    Block block;
    for (int64_t done = 0; done < count; done += kBlockSize) {
        const int64_t size = std::min(kBlockSize, count - done);
        // A short read leaves the rest of data as it was, while blocks already widened stay there.
        // The failed stream is the only sign of it.
        if (!is.read(reinterpret_cast<char*>(block.data()), size * sizeof(uint16_t))) {
            return;
        }
        if constexpr (std::is_same_v<Real, float>) {
            std::transform(block.begin(), block.begin() + size, data + done, Widen);
        } else {
            std::transform(block.begin(), block.begin() + size, data + done, WidenToDouble);
        }
    }
}

template <typename Real>
void HalfWrite(std::ostream& os, const Real* data, int64_t count) {
    Block block;
    for (int64_t done = 0; done < count; done += kBlockSize) {
        const int64_t size = std::min(kBlockSize, count - done);
        // Narrow is overloaded, so the lambda picks the version for Real.
        std::transform(data + done, data + done + size, block.begin(), [](Real value) { return Narrow(value); });
        os.write(reinterpret_cast<const char*>(block.data()), size * sizeof(uint16_t));
    }
}

template void HalfRead(std::istream&, float*, int64_t);
template void HalfRead(std::istream&, double*, int64_t);
template void HalfWrite(std::ostream&, const float*, int64_t);
template void HalfWrite(std::ostream&, const double*, int64_t);

}  // namespace kaldi
