#pragma once

#include <cstdint>

namespace DodazOreduz::Speech::Utils {

// One word of a double array: a value if bit 31 is set, otherwise a node with
//
//     bits 0-7    the key byte by which it is entered
//     bit 8       a key ends here
//     bit 9       the offset counts blocks, not cells
//     bits 10-30  the offset
//
// The child of node i for byte b is cell i ^ Offset() ^ b. The value of a key is its last node's child for byte 0.
class DArrayCell {
public:
    // All children of a node lie in one block.
    static constexpr uint32_t kBlockSize = 256;

    static constexpr bool CanStoreOffset(uint32_t offset) {
        return offset < kMaxCellOffset || (offset < kMaxBlockOffset && offset % kBlockSize == 0);
    }

    bool IsValue() const { return (mBits & kValueBit) != 0; }
    bool IsEnteredBy(uint8_t byte) const { return (mBits & (kValueBit | kLabelMask)) == byte; }
    bool HasLeaf() const { return (mBits & kLeafBit) != 0; }
    uint32_t Offset() const { return (mBits >> kOffsetShift) * ((mBits & kScaleBit) != 0 ? kBlockSize : 1); }
    int Value() const { return static_cast<int>(mBits & ~kValueBit); }

    void SetLabel(uint8_t label) { mBits = (mBits & ~kLabelMask) | label; }
    void SetHasLeaf() { mBits |= kLeafBit; }
    void SetValue(int value) { mBits = static_cast<uint32_t>(value) | kValueBit; }

    // CanStoreOffset(offset) must hold.
    void SetOffset(uint32_t offset) {
        mBits &= kValueBit | kLeafBit | kLabelMask;
        mBits |= offset < kMaxCellOffset ? offset << kOffsetShift : (offset / kBlockSize) << kOffsetShift | kScaleBit;
    }

    bool IsScaled() const { return (mBits & kScaleBit) != 0; }

private:
    static constexpr uint32_t kLabelMask = 0xFF;
    static constexpr uint32_t kLeafBit = 1U << 8;
    static constexpr uint32_t kScaleBit = 1U << 9;
    static constexpr uint32_t kValueBit = 1U << 31;
    static constexpr int kOffsetShift = 10;
    static constexpr uint32_t kMaxCellOffset = 1U << 21;
    static constexpr uint32_t kMaxBlockOffset = kMaxCellOffset * kBlockSize;

    uint32_t mBits = 0;
};

}  // namespace DodazOreduz::Speech::Utils
