/*
 * Keeps the latest samples as 16-bit values in a ring, where mEnd is the next place to write and
 * mSize the number that count.
 */
#include "decoder/recent_audio.h"

#include <algorithm>

namespace DodazOreduz::Speech::Asr {

void RecentAudio::Append(const float* samples, size_t count) {
    const size_t capacity = Capacity();
    if (capacity == 0) {
        return;
    }
    // Only the latest that fit can be kept.
    if (count > capacity) {
        samples += count - capacity;
        count = capacity;
    }
    for (size_t i = 0; i < count; ++i) {
        mSamples[mEnd] = static_cast<int16_t>(std::clamp(samples[i], float{INT16_MIN}, float{INT16_MAX}));
        mEnd = mEnd + 1 == capacity ? 0 : mEnd + 1;
    }
    mSize = std::min(mSize + count, capacity);
}

void RecentAudio::KeepLatest(size_t count) {
    // mEnd stays put, so it is the oldest samples that are forgotten.
    mSize = std::min(mSize, count);
}

size_t RecentAudio::CopyOut(size_t first, size_t count, float* out) const {
    const size_t capacity = Capacity();
    count = first < mSize ? std::min(count, mSize - first) : 0;
    // With a capacity of 10, mEnd 3 and mSize 5, the oldest sample is at 8. The lower bound of 1
    // avoids a division by zero when there is no capacity.
    size_t at = (mEnd + capacity - mSize + first) % std::max<size_t>(capacity, 1);
    for (size_t i = 0; i < count; ++i) {
        out[i] = mSamples[at];
        at = at + 1 == capacity ? 0 : at + 1;
    }
    return count;
}

}  // namespace DodazOreduz::Speech::Asr
