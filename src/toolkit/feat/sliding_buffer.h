#pragma once

#include <algorithm>
#include <cstdint>

#include "toolkit/memory/bulk_memory.h"

namespace kaldi {

// The recent part of an endless sequence, contiguous, and indexed from the start of the whole sequence.
// Once it has seen its longest window it allocates no more.
template <typename T>
class SlidingBuffer {
public:
    // Reserving room saves moving the items to ever larger blocks.
    explicit SlidingBuffer(size_t expectedRoom = 0) { mItems.reserve(expectedRoom); }

    int64_t Begin() const { return mBegin; }
    int64_t End() const { return mOrigin + static_cast<int64_t>(mItems.size()); }

    T& operator[](int64_t index) { return mItems[index - mOrigin]; }
    const T& operator[](int64_t index) const { return mItems[index - mOrigin]; }

    // Adds items for the caller to fill, and may move the others.
    T* Append(size_t count = 1) {
        // Waiting until half of the items are discarded moves each about once.
        if (mBegin - mOrigin >= End() - mBegin) {
            mItems.erase(mItems.begin(), mItems.begin() + (mBegin - mOrigin));
            mOrigin = mBegin;
        }
        mItems.resize(mItems.size() + count);
        return mItems.data() + (mItems.size() - count);
    }

    void DiscardBefore(int64_t index) { mBegin = std::clamp(index, mBegin, End()); }

    // Starts a new sequence.
    void Clear() {
        mItems.clear();
        mOrigin = mBegin = 0;
    }

private:
    BulkVector<T> mItems;
    int64_t mOrigin = 0;  // the index of mItems[0]
    int64_t mBegin = 0;
};

}  // namespace kaldi
