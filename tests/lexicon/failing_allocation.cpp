#include "failing_allocation.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

thread_local bool gFailNext = false;

}  // namespace

namespace DodazOreduz::Testing {

void FailNextAllocation() {
    gFailNext = true;
}

}  // namespace DodazOreduz::Testing

// The array, non-throwing and sized forms of the standard library call these.
void* operator new(std::size_t size) {
    if (std::exchange(gFailNext, false)) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}
