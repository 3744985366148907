#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {

// Carries sample buffers between the host's thread and a decoding thread.
// One thread pushes and one pops; neither call blocks or allocates.
template <typename T>
class ProducerConsumerQueue {
public:
    // Call once, before any other use.
    bool Init(uint32_t capacity) {
        constexpr char kLogTag[] = "BufferQueue";
        if (capacity == 0 || capacity > kMaxArrayElements) {
            ASR_LOGE("invalid params");
            return false;
        }
        mSlots.reset(new (std::nothrow) T[capacity]);
        mCapacity = mSlots ? capacity : 0;
        if (!mSlots) {
            ASR_LOGE("new T array failed");
            return false;
        }
        return true;
    }

    // False if the ring is full.
    bool Push(const T& item) {
        const uint64_t write = mWriteIndex.load(std::memory_order_relaxed);
        if (write - mReadIndex.load(std::memory_order_acquire) == mCapacity) {
            return false;
        }
        mSlots[write % mCapacity] = item;
        mWriteIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // False, with `item` untouched, if the ring is empty.
    bool Pop(T& item) {
        const uint64_t read = mReadIndex.load(std::memory_order_relaxed);
        if (read == mWriteIndex.load(std::memory_order_acquire)) {
            return false;
        }
        item = mSlots[read % mCapacity];
        mReadIndex.store(read + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t kCacheLine = 64;

    // The indices only grow, and are wide enough never to wrap.
    alignas(kCacheLine) std::atomic<uint64_t> mReadIndex{0};
    alignas(kCacheLine) std::atomic<uint64_t> mWriteIndex{0};
    uint32_t mCapacity = 0;
    std::unique_ptr<T[]> mSlots;
};

}  // namespace DodazOreduz::Speech::Utils
