#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The latest samples that a decoder has fed to its search, for a new search to hear again. A ring of fixed size, so
// that a run of hours holds what a run of seconds does, and adding samples never moves any.
//
// The samples are whole numbers in the range of 16 bits, as a decoder's chunk holds them: audio samples times a whole
// gain, clamped. They are kept in that range's width.
class RecentAudio {
public:
    explicit RecentAudio(size_t capacity = 0) : mSamples(capacity) {}

    size_t Capacity() const { return mSamples.size(); }
    size_t Size() const { return mSize; }

    // Past the capacity, the oldest samples go.
    void Append(const float* samples, size_t count);
    // Forgets all but the latest `count` samples.
    void KeepLatest(size_t count);
    void Clear() { KeepLatest(0); }

    // Copies up to `count` samples, the first of which lies `first` samples after the oldest held. Returns how many
    // it copied.
    size_t CopyOut(size_t first, size_t count, float* out) const;

private:
    std::vector<int16_t> mSamples;
    size_t mEnd = 0;  // where the next sample goes
    size_t mSize = 0;
};

}  // namespace DodazOreduz::Speech::Asr
