#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "toolkit/memory/bulk_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define ASR_RESERVED_ARRAY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASR_RESERVED_ARRAY_CHECKED 1
#endif
#endif

#ifdef ASR_RESERVED_ARRAY_CHECKED
#include <sanitizer/asan_interface.h>
#define ASR_POISON_BYTES(begin, bytes) __asan_poison_memory_region((begin), (bytes))
#define ASR_UNPOISON_BYTES(begin, bytes) __asan_unpoison_memory_region((begin), (bytes))
#else
#define ASR_POISON_BYTES(begin, bytes) (static_cast<void>(begin), static_cast<void>(bytes))
#define ASR_UNPOISON_BYTES(begin, bytes) (static_cast<void>(begin), static_cast<void>(bytes))
#endif

// An array that grows in place: it sets aside address room once, and only the pages that it has written take memory.
//
// A search's history grows with every frame for as long as the search runs. A vector would copy it to a block twice
// as large, and hold both for a moment; this array costs the records that it holds, and past its usual size it moves
// them only once.
namespace kaldi {

// The usable bytes of all rooms, which neither the C library's heap statistics nor BulkBytesInUse count. Any thread.
size_t ReservedBytesInUse();

// Address room for one array. Pages become usable in steps, and go back to the system on request. Not for sharing
// between threads. Failures to map throw std::bad_alloc.
class AddressRoom {
public:
    AddressRoom() = default;
    explicit AddressRoom(size_t bytes);
    AddressRoom(AddressRoom&& other) noexcept;
    AddressRoom& operator=(AddressRoom&& other) noexcept;
    ~AddressRoom();

    char* Begin() const { return mBegin; }
    size_t Bytes() const { return mBytes; }
    size_t UsableBytes() const { return mUsable; }

    // Makes at least the first `bytes` usable, which must not be more than the room. A page takes memory when it is
    // first written.
    void MakeUsable(size_t bytes);

    // The pages after the first `bytes` go back to the system and are no longer usable. What they held is lost.
    void GiveBack(size_t bytes) noexcept;

private:
    char* mBegin = nullptr;
    size_t mBytes = 0;
    size_t mUsable = 0;
};

// An array of plain records (trivially copyable) for a search that may run for minutes. The reserved part lies in a
// block of the bulk memory, which a short search never leaves. Past it, the records move once into address room of
// their own, where they grow in place a page at a time, and the block's whole pages go back to the system, so that
// the records are not held twice; once they fit in the block again, shrink_to_fit moves them back and gives the room
// up. The room holds hours of a search without a reset; past it, the records move to one twice as large. For one
// thread.
template <typename T>
class ReservedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= alignof(std::max_align_t), "the block is aligned as by operator new");

public:
    // Address room only, but a host may limit its address space, and several engines may each hold a few rooms.
    static constexpr size_t kDefaultRoomBytes = size_t{16} << 20;

    explicit ReservedArray(size_t roomBytes = kDefaultRoomBytes) : mRoomBytes(roomBytes) {}
    // Delegates, so that a copy that fails half-way frees what it took.
    ReservedArray(const ReservedArray& other) : ReservedArray(other.mRoomBytes) {
        reserve(other.mReserved);
        resize(other.mSize);
        std::copy(other.begin(), other.end(), begin());
    }
    ReservedArray& operator=(const ReservedArray& other) {
        if (this != &other) {
            *this = ReservedArray(other);
        }
        return *this;
    }
    ReservedArray(ReservedArray&& other) noexcept { Take(other); }
    ReservedArray& operator=(ReservedArray&& other) noexcept {
        if (this != &other) {
            Reveal();
            FreeBlock();
            Take(other);
        }
        return *this;
    }
    ~ReservedArray() {
        Reveal();
        FreeBlock();
    }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T* data() { return mItems; }
    const T* data() const { return mItems; }
    T* begin() { return mItems; }
    T* end() { return mItems + mSize; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mSize; }
    T& operator[](size_t index) { return mItems[index]; }
    const T& operator[](size_t index) const { return mItems[index]; }
    T& back() { return mItems[mSize - 1]; }
    const T& back() const { return mItems[mSize - 1]; }

    // A value-initialised record at the end, to be filled where it lies.
    T& emplace_back() {
        if (mSize == mCapacity) {
            Grow(mSize + 1);
        }
        MarkUsed(mSize, mSize + 1);
        return *new (mItems + mSize++) T();
    }

    // The item may be one of ours, which growing would move.
    void push_back(const T& item) {
        const T copy = item;
        emplace_back() = copy;
    }

    void resize(size_t count, const T& value = T()) {
        const T fill = value;  // as for push_back
        if (count > mCapacity) {
            Grow(count);
        }
        if (count > mSize) {
            MarkUsed(mSize, count);
            std::fill(mItems + mSize, mItems + count, fill);
        } else {
            MarkUnused(count, mSize);
        }
        mSize = count;
    }

    // Makes the block hold `count` records.
    void reserve(size_t count) {
        if (count <= mReserved) {
            return;
        }
        CheckCount(count);
        T* const block = static_cast<T*>(AllocateBulk(count * sizeof(T)));
        Reveal();
        if (!InRoom()) {
            std::copy(begin(), end(), block);
            mItems = block;
            mCapacity = count;
        }
        FreeBlock();
        mBlock = block;
        mReserved = count;
        Hide();
    }

    // Empties the array, and gives up its room.
    void clear() {
        resize(0);
        shrink_to_fit();
    }

    // Gives back the pages of the room beyond the records, or the whole room if they fit in the block.
    void shrink_to_fit() {
        if (!InRoom()) {
            return;
        }
        Reveal();
        if (mSize <= mReserved) {
            std::copy(begin(), end(), mBlock);
            mRoom = AddressRoom();
            mItems = mBlock;
            mCapacity = mReserved;
        } else {
            mRoom.GiveBack(mSize * sizeof(T));
            mCapacity = mRoom.UsableBytes() / sizeof(T);
        }
        Hide();
    }

private:
    bool InRoom() const { return mRoom.Begin() != nullptr; }

    static void CheckCount(size_t count) {
        if (count > PTRDIFF_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
    }

    // What may fail comes first: an array that stays where it is stays checked as before.
    void Grow(size_t count) {
        CheckCount(count);
        if (count * sizeof(T) > mRoom.Bytes()) {
            AddressRoom room(std::max({mRoomBytes, 2 * mRoom.Bytes(), count * sizeof(T)}));
            room.MakeUsable(count * sizeof(T));
            Reveal();
            if (mSize > 0) {
                std::memcpy(room.Begin(), mItems, mSize * sizeof(T));
            }
            if (!InRoom() && mBlock != nullptr) {
                ReleaseBulkPages(mBlock, mReserved * sizeof(T));
            }
            mRoom = std::move(room);
        } else {
            mRoom.MakeUsable(count * sizeof(T));
            Reveal();
        }
        mItems = reinterpret_cast<T*>(mRoom.Begin());
        mCapacity = mRoom.UsableBytes() / sizeof(T);
        Hide();
    }

    void FreeBlock() noexcept {
        if (mBlock != nullptr) {
            FreeBulk(mBlock, mReserved * sizeof(T));
            mBlock = nullptr;
        }
    }

    void Take(ReservedArray& other) noexcept {
        mRoomBytes = other.mRoomBytes;
        mBlock = std::exchange(other.mBlock, nullptr);
        mRoom = std::move(other.mRoom);
        mItems = std::exchange(other.mItems, nullptr);
        mSize = std::exchange(other.mSize, 0);
        mCapacity = std::exchange(other.mCapacity, 0);
        mReserved = std::exchange(other.mReserved, 0);
    }

    // Under the address sanitizer, the records after the last are out of bounds.
    void MarkUsed(size_t from, size_t to) const { ASR_UNPOISON_BYTES(mItems + from, (to - from) * sizeof(T)); }
    void MarkUnused(size_t from, size_t to) const { ASR_POISON_BYTES(mItems + from, (to - from) * sizeof(T)); }
    // Before and after the records move or their capacity changes.
    void Reveal() const { MarkUsed(mSize, mCapacity); }
    void Hide() const { MarkUnused(mSize, mCapacity); }

    size_t mRoomBytes = kDefaultRoomBytes;
    T* mBlock = nullptr;  // of mReserved records, in the bulk memory
    AddressRoom mRoom;    // once the records have outgrown the block
    T* mItems = nullptr;  // in the block or in the room
    size_t mSize = 0;
    size_t mCapacity = 0;
    size_t mReserved = 0;
};

}  // namespace kaldi
