#pragma once

#include <cstddef>
#include <vector>

// Memory for weights, graphs and the large buffers of a search.
//
// Every recognition loads these anew and gives them back to the system at its end, and on the ordinary heap the page
// faults of that cost more than seconds of decoding. Here large blocks share slabs of the size of a huge page. A slab
// takes one request to the kernel, and goes back to it with its last block.
namespace kaldi {

// Any thread may call these. A block is aligned as by operator new, and is freed with the size that it was made with.
void* AllocateBulk(size_t bytes);  // throws std::bad_alloc
void FreeBulk(void* block, size_t bytes) noexcept;

// The whole pages within a block of a slab go back to the system while the block stays allocated: until they are
// written again they read as zeros and take no memory, and they no longer lie in a huge page, which would bring them
// back. A block on the heap keeps its pages.
void ReleaseBulkPages(void* block, size_t bytes) noexcept;

// Of all blocks in slabs, which the C library's heap statistics do not count.
size_t BulkBytesInUse();

template <typename T>
struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <typename Other>
    explicit BulkAllocator(const BulkAllocator<Other>& /*other*/) {}

    T* allocate(size_t count) { return static_cast<T*>(AllocateBulk(count * sizeof(T))); }
    void deallocate(T* block, size_t count) noexcept { FreeBulk(block, count * sizeof(T)); }

    bool operator==(const BulkAllocator& /*other*/) const { return true; }
    bool operator!=(const BulkAllocator& /*other*/) const { return false; }
};

template <typename T>
using BulkVector = std::vector<T, BulkAllocator<T>>;

}  // namespace kaldi
