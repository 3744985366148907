#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kaldi {

// The recent part of an endless sequence, contiguous, and indexed from the start of the whole sequence.
// Once it has seen its longest window it allocates no more.
template <typename T>
class SlidingBuffer {
public:
    int64_t Begin() const { return mBegin; }
    int64_t End() const { return mEnd; }

    T& operator[](int64_t index) { return mItems[index - mOrigin]; }
    const T& operator[](int64_t index) const { return mItems[index - mOrigin]; }

    // Adds items for the caller to fill, and may move the others.
    T* Append(int64_t count = 1) {
        if (mEnd - mOrigin + count > static_cast<int64_t>(mItems.size())) {
            MakeRoom(count);
        }
        mEnd += count;
        return mItems.data() + (mEnd - count - mOrigin);
    }

    void DiscardBefore(int64_t index) { mBegin = std::clamp(index, mBegin, mEnd); }

    // Starts a new sequence.
    void Clear() { mOrigin = mBegin = mEnd = 0; }

private:
    // Leaves a third of the room free, so that each item is moved only a few times.
    void MakeRoom(int64_t count) {
        if (mBegin > mOrigin) {
            std::copy(mItems.begin() + (mBegin - mOrigin), mItems.begin() + (mEnd - mOrigin), mItems.begin());
            mOrigin = mBegin;
        }
        const auto needed = static_cast<size_t>(mEnd - mBegin + count);
        if (needed + needed / 2 > mItems.size()) {
            mItems.resize(2 * needed);
        }
    }

    std::vector<T> mItems;
    int64_t mOrigin = 0;  // the index of mItems[0]
    int64_t mBegin = 0;
    int64_t mEnd = 0;
};

}  // namespace kaldi
