#pragma once

#include <cstdint>
#include <memory>

namespace DodazOreduz::Speech::Utils {

// A piece of 16-bit PCM on its way from the host to a decoding thread. Sizes are in bytes.
struct SampleBuffer {
    std::shared_ptr<unsigned char> data;
    uint32_t capacity = 0;
    uint32_t usedSize = 0;

    uint32_t RemainSize() const { return capacity - usedSize; }
};

// Makes an array of `count` empty buffers. When memory runs out, it lowers `count` to the number it could make.
// A pool of fewer than two is refused: the result is then empty and `count` 0.
std::shared_ptr<SampleBuffer> AllocateSampleBufs(uint32_t bufferBytes, uint32_t& count);

// Frees the storage of the pool's first `count` buffers.
void ReleaseSampleBufs(const std::shared_ptr<SampleBuffer>& buffers, uint32_t count);

}  // namespace DodazOreduz::Speech::Utils
