#include "toolkit/memory/reserved_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "toolkit/memory/pages.h"

namespace kaldi {
namespace {

// Pages become usable 64 KiB at a time, so that a growing array seldom asks the kernel.
size_t UsableStep() {
    return RoundUp(size_t{64} << 10, PageSize());
}

std::atomic<size_t> gUsableBytes{0};

}  // namespace

size_t ReservedBytesInUse() {
    return gUsableBytes.load(std::memory_order_relaxed);
}

AddressRoom::AddressRoom(size_t bytes) : mBytes(RoundUp(bytes, UsableStep())) {
    // Room that cannot be touched counts against no limit of the system until it is made usable.
    void* begin = mmap(nullptr, mBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (begin == MAP_FAILED) {
        throw std::bad_alloc();
    }
    mBegin = static_cast<char*>(begin);
    // Huge pages would make the array's memory grow in their steps.
    madvise(mBegin, mBytes, MADV_NOHUGEPAGE);
}

AddressRoom::AddressRoom(AddressRoom&& other) noexcept
    : mBegin(std::exchange(other.mBegin, nullptr)),
      mBytes(std::exchange(other.mBytes, 0)),
      mUsable(std::exchange(other.mUsable, 0)) {}

AddressRoom& AddressRoom::operator=(AddressRoom&& other) noexcept {
    AddressRoom old(std::move(*this));
    mBegin = std::exchange(other.mBegin, nullptr);
    mBytes = std::exchange(other.mBytes, 0);
    mUsable = std::exchange(other.mUsable, 0);
    return *this;
}

AddressRoom::~AddressRoom() {
    if (mBegin != nullptr) {
        gUsableBytes.fetch_sub(mUsable, std::memory_order_relaxed);
        munmap(mBegin, mBytes);
    }
}

void AddressRoom::MakeUsable(size_t bytes) {
    if (bytes <= mUsable) {
        return;
    }
    const size_t usable = std::min(RoundUp(bytes, UsableStep()), mBytes);
    if (bytes > mBytes || mprotect(mBegin + mUsable, usable - mUsable, PROT_READ | PROT_WRITE) != 0) {
        throw std::bad_alloc();
    }
    gUsableBytes.fetch_add(usable - mUsable, std::memory_order_relaxed);
    mUsable = usable;
}

void AddressRoom::GiveBack(size_t bytes) noexcept {
    const size_t kept = RoundUp(bytes, UsableStep());
    if (kept >= mUsable) {
        return;
    }
    // Pages that are no longer usable would keep their memory until the room is unmapped.
    madvise(mBegin + kept, mUsable - kept, MADV_DONTNEED);
    mprotect(mBegin + kept, mUsable - kept, PROT_NONE);
    gUsableBytes.fetch_sub(mUsable - kept, std::memory_order_relaxed);
    mUsable = kept;
}

}  // namespace kaldi
