#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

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
// as large, and hold both for a moment; this array never moves its records, and costs the records that it holds.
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

// An array of plain records (trivially copyable) in an AddressRoom. It keeps the addresses of its records while it
// grows within its room, which is large enough for any search; past it, it moves to a room twice as large. For one
// thread.
template <typename T>
class ReservedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    // Address room only: 1 GiB on 64-bit processors, where address space is plentiful, and 64 MiB on others.
    static constexpr size_t kDefaultRoomBytes = sizeof(void*) >= 8 ? size_t{1} << 30 : size_t{64} << 20;

    explicit ReservedArray(size_t roomBytes = kDefaultRoomBytes) : mRoomBytes(roomBytes) {}
    // A copy has a room of its own, with the records and the reserved part.
    ReservedArray(const ReservedArray& other) : mRoomBytes(other.mRoomBytes) {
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
    ReservedArray(ReservedArray&& other) noexcept
        : mRoomBytes(other.mRoomBytes),
          mRoom(std::move(other.mRoom)),
          mSize(std::exchange(other.mSize, 0)),
          mCapacity(std::exchange(other.mCapacity, 0)),
          mReserved(std::exchange(other.mReserved, 0)) {}
    ReservedArray& operator=(ReservedArray&& other) noexcept {
        Reveal();
        mRoomBytes = other.mRoomBytes;
        mRoom = std::move(other.mRoom);
        mSize = std::exchange(other.mSize, 0);
        mCapacity = std::exchange(other.mCapacity, 0);
        mReserved = std::exchange(other.mReserved, 0);
        return *this;
    }
    ~ReservedArray() { Reveal(); }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T* data() { return Items(); }
    const T* data() const { return Items(); }
    T* begin() { return Items(); }
    T* end() { return Items() + mSize; }
    const T* begin() const { return Items(); }
    const T* end() const { return Items() + mSize; }
    T& operator[](size_t index) { return Items()[index]; }
    const T& operator[](size_t index) const { return Items()[index]; }
    T& back() { return Items()[mSize - 1]; }
    const T& back() const { return Items()[mSize - 1]; }

    // A value-initialised record at the end, to be filled where it lies.
    T& emplace_back() {
        if (mSize == mCapacity) {
            Grow(mSize + 1);
        }
        MarkUsed(mSize, mSize + 1);
        return *new (Items() + mSize++) T();
    }

    void push_back(const T& item) { emplace_back() = item; }

    void resize(size_t count, const T& value = T()) {
        if (count > mCapacity) {
            Grow(count);
        }
        if (count > mSize) {
            MarkUsed(mSize, count);
            std::fill(Items() + mSize, Items() + count, value);
        } else {
            MarkUnused(count, mSize);
        }
        mSize = count;
    }

    // Makes room for `count` records. The array keeps the pages of this part when it gives back pages, so that a
    // search that starts again does not fault them in again.
    void reserve(size_t count) {
        Grow(count);
        mReserved = std::max(mReserved, count);
    }

    // Empties the array, and gives back the pages beyond the reserved part.
    void clear() {
        resize(0);
        shrink_to_fit();
    }

    // Gives back the pages beyond the records and the reserved part.
    void shrink_to_fit() {
        const size_t kept = std::max(mSize, mReserved) * sizeof(T);
        if (kept < mRoom.UsableBytes()) {
            Reveal();
            mRoom.GiveBack(kept);
            mCapacity = mRoom.UsableBytes() / sizeof(T);
            Hide();
        }
    }

private:
    T* Items() const { return reinterpret_cast<T*>(mRoom.Begin()); }

    void Grow(size_t count) {
        if (count <= mCapacity) {
            return;
        }
        if (count > PTRDIFF_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        Reveal();
        if (count * sizeof(T) > mRoom.Bytes()) {
            AddressRoom room(std::max({mRoomBytes, 2 * mRoom.Bytes(), count * sizeof(T)}));
            room.MakeUsable(count * sizeof(T));
            if (mSize > 0) {
                std::memcpy(room.Begin(), mRoom.Begin(), mSize * sizeof(T));
            }
            mRoom = std::move(room);
        } else {
            mRoom.MakeUsable(count * sizeof(T));
        }
        mCapacity = mRoom.UsableBytes() / sizeof(T);
        Hide();
    }

    // Under the address sanitizer, the usable bytes after the records are out of bounds.
    void MarkUsed(size_t from, size_t to) const {
        ASR_UNPOISON_BYTES(mRoom.Begin() + from * sizeof(T), (to - from) * sizeof(T));
    }
    void MarkUnused(size_t from, size_t to) const {
        ASR_POISON_BYTES(mRoom.Begin() + from * sizeof(T), (to - from) * sizeof(T));
    }
    // Before and after the usable part changes.
    void Reveal() const {
        ASR_UNPOISON_BYTES(mRoom.Begin() + mSize * sizeof(T), mRoom.UsableBytes() - mSize * sizeof(T));
    }
    void Hide() const { ASR_POISON_BYTES(mRoom.Begin() + mSize * sizeof(T), mRoom.UsableBytes() - mSize * sizeof(T)); }

    size_t mRoomBytes;
    AddressRoom mRoom;
    size_t mSize = 0;
    size_t mCapacity = 0;  // records that fit in the usable part
    size_t mReserved = 0;
};

}  // namespace kaldi
