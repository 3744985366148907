#pragma once

#include <cstdint>
#include <memory>

#include "utils/sample_buffer.h"

namespace DodazOreduz::Speech::Utils {

// Keeps the most recent audio as a ring of equal blocks. Takes no lock, and allocates only when it is constructed.
class SilenceBuf {
public:
    static constexpr uint32_t kMaxBytes = 1280000;  // 40 s of mono audio

    // A ring of no bytes, or of more than kMaxBytes, stays without storage: it takes nothing and gives nothing.
    SilenceBuf(uint32_t blockCount, uint32_t blockSize);

    // Take exactly one block, which replaces the oldest when the ring is full.
    bool PushBuf(const unsigned char* block, uint32_t size);
    bool PushBuf(const SampleBuffer* buffer);

    // Copies the held blocks, oldest first, and returns their bytes.
    // Gives 0 unless `capacity` bytes would hold the whole ring, however little of it is filled.
    uint32_t WriteSilenceBuf(unsigned char* destination, uint32_t capacity) const;

    // The same with each 16-bit sample as a float; `capacity` and the result count floats.
    uint32_t WriteChunkBuf(float* destination, uint32_t capacity) const;

    uint32_t Capacity() const { return mBlockCount * mBlockSize; }  // bytes
    bool Empty() const { return mWriteCount == 0; }
    void Clear() { mWriteCount = 0; }

private:
    uint64_t OldestPush() const { return mWriteCount > mBlockCount ? mWriteCount - mBlockCount : 0; }
    unsigned char* Slot(uint64_t push) const { return mStorage.get() + push % mBlockCount * mBlockSize; }

    std::unique_ptr<unsigned char[]> mStorage;
    uint32_t mBlockCount = 0;
    uint64_t mWriteCount = 0;
    uint32_t mBlockSize = 0;
};

}  // namespace DodazOreduz::Speech::Utils
