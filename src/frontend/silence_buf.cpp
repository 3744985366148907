/*
 * Stores equal audio blocks in a ring and copies them out in the order in which they came. The
 * push counter `mWriteCount` drives it: its remainder by the block count picks the slot, and
 * comparing the two tells which push is the oldest still held. Both write methods walk from there
 * to the newest push and consume nothing.
 */
#include "frontend/silence_buf.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "SilenceBuf";

}  // namespace

SilenceBuf::SilenceBuf(uint32_t blockCount, uint32_t blockSize) {
    // 64 bits keep the product whole: 65537 blocks of 65536 bytes would wrap to 65536 in 32 bits
    // and pass the limit.
    const uint64_t bytes = uint64_t{blockCount} * blockSize;
    if (bytes == 0 || bytes > kMaxBytes) {
        ASR_LOGE("buf size error, block num is %{public}u, block size is %{public}u", blockCount, blockSize);
        return;
    }
    mStorage.reset(new (std::nothrow) unsigned char[bytes]);
    if (!mStorage) {
        ASR_LOGE("silence buf is null");
        return;
    }
    // Set only once the storage exists, so that Capacity() stays 0 for a ring without any.
    mBlockCount = blockCount;
    mBlockSize = blockSize;
    ASR_LOGI("create silence buff, %{public}u, %{public}u", blockSize, blockCount);
}

bool SilenceBuf::PushBuf(const unsigned char* block, uint32_t size) {
    // Without storage the block count is 0, and Slot() would divide by it.
    if (!mStorage || block == nullptr || size != mBlockSize) {
        ASR_LOGI("push buffer, invalid params, %{public}u, %{public}u", size, mBlockSize);
        return false;
    }
    std::copy_n(block, size, Slot(mWriteCount++));
    return true;
}

bool SilenceBuf::PushBuf(const SampleBuffer* buffer) {
    if (buffer == nullptr) {
        ASR_LOGI("buf is null");
        return false;
    }
    if (buffer->usedSize != buffer->capacity) {
        ASR_LOGI("push sample buffer, invalid params, %{public}u, %{public}u", buffer->usedSize, buffer->capacity);
        return false;
    }
    return PushBuf(buffer->data.get(), buffer->usedSize);
}

uint32_t SilenceBuf::WriteSilenceBuf(unsigned char* destination, uint32_t capacity) const {
    if (destination == nullptr || mWriteCount == 0) {
        ASR_LOGI("write slience buf, invalid params");
        return 0;
    }
    if (capacity < Capacity()) {
        return 0;
    }
    uint32_t written = 0;
    // With 4 blocks and 6 pushes this visits pushes 2 to 5, which lie in slots 2, 3, 0 and 1.
    for (uint64_t push = OldestPush(); push < mWriteCount; ++push) {
        std::copy_n(Slot(push), mBlockSize, destination + written);
        written += mBlockSize;
    }
    return written;
}

uint32_t SilenceBuf::WriteChunkBuf(float* destination, uint32_t capacity) const {
    if (destination == nullptr || mWriteCount == 0) {
        ASR_LOGI("write chunk buf, invalid params");
        return 0;
    }
    if (capacity < Capacity() / sizeof(int16_t)) {
        return 0;
    }
    uint32_t written = 0;
    for (uint64_t push = OldestPush(); push < mWriteCount; ++push) {
        const unsigned char* block = Slot(push);
        // A block of 5 bytes gives two samples, and its last byte is left out. The floats keep the
        // 16-bit range, unscaled.
        for (size_t i = 0; i < mBlockSize / sizeof(int16_t); ++i) {
            int16_t sample;  // Blocks of an odd size leave the samples unaligned.
            std::memcpy(&sample, block + i * sizeof sample, sizeof sample);
            destination[written++] = sample;
        }
    }
    return written;
}

}  // namespace DodazOreduz::Speech::Utils
