#include "toolkit/memory/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "toolkit/memory/pages.h"

namespace kaldi {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kCacheLine = 64;
constexpr size_t kLeastBlock = size_t{16} << 10;

// The address sanitizer sees the bounds of a block only on its own heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUseSlabs = false;
#elif defined(__has_feature)
constexpr bool kUseSlabs = !__has_feature(address_sanitizer);
#else
constexpr bool kUseSlabs = true;
#endif

bool BelongsInSlab(size_t bytes) {
    return kUseSlabs && bytes >= kLeastBlock;
}

class Slab {
public:
    explicit Slab(size_t leastBytes)
        : mSize(RoundUp(leastBytes, kHugePage)),
          mMapping(mmap(nullptr, MappedSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
        if (mMapping == MAP_FAILED) {
            throw std::bad_alloc();
        }
        void* begin = mMapping;
        size_t room = MappedSize();
        mBegin = static_cast<char*>(std::align(kHugePage, mSize, begin, room));
        // Both are hints. Without huge pages, one request for all pages still costs less than a fault for each.
        madvise(mBegin, mSize, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        madvise(mBegin, mSize, MADV_POPULATE_WRITE);
#endif
    }
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;
    ~Slab() {
        munmap(mMapping, MappedSize());
    }

    bool Empty() const {
        return mBlocks.empty();
    }

    size_t BytesInUse() const {
        size_t bytes = 0;
        for (const auto& [block, size] : mBlocks) {
            bytes += size;
        }
        return bytes;
    }

    // From the first gap that is wide enough; null if there is none.
    void* Take(size_t bytes) {
        char* gap = mBegin;
        for (const auto& [block, size] : mBlocks) {
            if (static_cast<size_t>(block - gap) >= bytes) {
                break;
            }
            gap = block + size;
        }
        if (static_cast<size_t>(mBegin + mSize - gap) < bytes) {
            return nullptr;
        }
        mBlocks.emplace(gap, bytes);
        return gap;
    }

    // False if the block is another slab's.
    bool GiveBack(void* block) {
        return mBlocks.erase(static_cast<char*>(block)) != 0;
    }

private:
    // With room to align the slab. What is never touched takes no memory.
    size_t MappedSize() const {
        return mSize + kHugePage;
    }

    const size_t mSize;
    void* const mMapping;
    char* mBegin = nullptr;
    std::map<char*, size_t> mBlocks;
};

struct Pool {
    std::mutex mutex;
    std::list<Slab> slabs;
};

// It is never destroyed, as a decoding thread may outlive main.
Pool& ThePool() {
    alignas(Pool) static std::byte storage[sizeof(Pool)];
    static Pool& pool = *new (storage) Pool;
    return pool;
}

}  // namespace

void* AllocateBulk(size_t bytes) {
    if (!BelongsInSlab(bytes)) {
        return ::operator new(bytes);
    }
    if (bytes > PTRDIFF_MAX) {
        throw std::bad_alloc();
    }
    bytes = RoundUp(bytes, kCacheLine);
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    for (Slab& slab : pool.slabs) {
        if (void* block = slab.Take(bytes)) {
            return block;
        }
    }
    std::list<Slab> fresh;
    void* block = fresh.emplace_back(bytes).Take(bytes);
    pool.slabs.splice(pool.slabs.end(), fresh);
    return block;
}

void FreeBulk(void* block, size_t bytes) noexcept {
    if (!BelongsInSlab(bytes)) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    pool.slabs.remove_if([block](Slab& slab) { return slab.GiveBack(block) && slab.Empty(); });
}

void ReleaseBulkPages(void* block, size_t bytes) noexcept {
    if (!BelongsInSlab(bytes)) {
        return;  // on the heap, whose pages may hold other blocks
    }
    const size_t page = PageSize();
    const auto address = reinterpret_cast<uintptr_t>(block);
    const size_t head = RoundUp(address, page) - address;  // before the first whole page
    const size_t tail = (address + bytes) % page;          // after the last
    if (head + tail < bytes) {
        char* const begin = static_cast<char*>(block) + head;
        const size_t length = bytes - head - tail;
        // The kernel would otherwise merge the range into a huge page again, with every page of it.
        madvise(begin, length, MADV_NOHUGEPAGE);
        madvise(begin, length, MADV_DONTNEED);
    }
}

size_t BulkBytesInUse() {
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    size_t bytes = 0;
    for (const Slab& slab : pool.slabs) {
        bytes += slab.BytesInUse();
    }
    return bytes;
}

}  // namespace kaldi
