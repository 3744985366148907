/*
 * Drives ReservedArray through growth, shrinking, copying, moving and failure, watching where its
 * records lie. They start in a block taken by reserve and move to a separately mapped room once
 * they outgrow it. Append gives each record its own index as value, so HoldsItsIndices can tell
 * after any move whether one was lost or shifted. Addresses show when the storage changes, while
 * ReservedBytesInUse and IsResident show whether memory was really given back.
 */
#include "toolkit/memory/reserved_array.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <numeric>

#include "toolkit/memory/bulk_memory.h"

namespace kaldi {
namespace {

// Asks the kernel whether the page holding the address is in memory. mincore takes only
// page-aligned addresses, hence the rounding down, and fails for an unmapped page, which therefore
// counts as not resident.
bool IsResident(const void* address) {
    const auto page = reinterpret_cast<uintptr_t>(address) / getpagesize() * getpagesize();
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(page), 1, &resident) == 0 && (resident & 1) != 0;
}

bool HoldsItsIndices(const ReservedArray<int>& array) {
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

// Numbering goes on from the current size, so array[i] == i still holds after repeated calls, or
// after a resize to fewer records.
void Append(ReservedArray<int>* array, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto index = static_cast<int>(array->size());
        array->emplace_back() = index;
    }
}

TEST(ReservedArray, PastItsReservedPartGrowsInPlaceAndCostsOnlyWhatItHolds) {
    ReservedArray<int> array;
    array.reserve(1 << 16);
    Append(&array, 1 << 16);
    const int* const block = array.data();
    // Taken while the records still fit the block, so that later differences count the room alone.
    const size_t before = ReservedBytesInUse();
    Append(&array, 3 << 20);  // 12 MiB
    EXPECT_NE(array.data(), block);
    EXPECT_TRUE(HoldsItsIndices(array));
#if !defined(ASR_RESERVED_ARRAY_CHECKED)
    // The records are not held twice: the block in the bulk memory gave its pages back.
    EXPECT_FALSE(IsResident(block + (1 << 15)));
#endif
    const int* const room = array.data();
    // These fit the room already in use, so the records must stay at the same address.
    Append(&array, 1000);
    EXPECT_EQ(array.data(), room);
    EXPECT_GE(ReservedBytesInUse() - before, array.size() * sizeof(int));
    // The room may run ahead of its records by less than 1 MiB.
    EXPECT_LT(ReservedBytesInUse() - before, array.size() * sizeof(int) + (1 << 20));

    array.resize(10, -1);
    // Growing fills just the new places: index 9 keeps its value while 10 to 19 become -1.
    array.resize(20, -1);
    EXPECT_EQ(array[9], 9);
    EXPECT_EQ(array[10], -1);
}

TEST(ReservedArray, ShrinkingGivesBackThePagesBeyondTheRecordsAndTheRoomOnceTheyFitTheBlock) {
    ReservedArray<int> array;
    array.reserve(1 << 16);
    const int* const block = array.data();
    const size_t before = ReservedBytesInUse();
    Append(&array, 4 << 20);
    // With 4-byte records, kept lies 8 MiB into the room and beyond 12 MiB, so the cut made below
    // falls between them.
    const int* const kept = &array[2 << 20];
    const int* const beyond = &array[3 << 20];
    ASSERT_TRUE(IsResident(beyond));

    // The extra record is the one at kept, so its page has to survive the shrinking.
    array.resize((2 << 20) + 1);
    array.shrink_to_fit();
    EXPECT_FALSE(IsResident(beyond));
    EXPECT_TRUE(IsResident(kept));
    EXPECT_TRUE(HoldsItsIndices(array));
    // The records take 8 MiB and 4 bytes. Rounding up to a multiple of 64 KiB may add one such
    // step, and the final 1 makes that limit itself acceptable.
    EXPECT_LT(ReservedBytesInUse() - before, (8 << 20) + (64 << 10) + 1);

    // 1000 records fit the block reserved at the start, so they move back there and the room is
    // released.
    array.resize(1000);
    array.shrink_to_fit();
    EXPECT_EQ(array.data(), block);
    EXPECT_TRUE(HoldsItsIndices(array));
    EXPECT_EQ(ReservedBytesInUse(), before);
    EXPECT_FALSE(IsResident(kept));

    Append(&array, 4 << 20);
    EXPECT_TRUE(HoldsItsIndices(array));
    // Clearing goes back to the block and gives up the room by itself, without shrink_to_fit.
    array.clear();
    EXPECT_EQ(array.data(), block);
    EXPECT_EQ(ReservedBytesInUse(), before);
}

TEST(ReservedArray, MovesToALargerRoomWhenItsOwnIsFull) {
    // The argument is the room's size in bytes: 1 MiB, enough for 262,144 ints.
    ReservedArray<int> array(1 << 20);
    Append(&array, 100);
    // Made before the growth, so it shows that a copy has storage of its own and is untouched when
    // the original moves.
    const ReservedArray<int> copy = array;
    Append(&array, 1 << 20);  // four times the room
    EXPECT_TRUE(HoldsItsIndices(array));
    EXPECT_EQ(copy.size(), 100u);
    EXPECT_TRUE(HoldsItsIndices(copy));
    EXPECT_NE(copy.data(), array.data());

    // The array holds over 4 MiB by now. Moving it into an object that ends at once must release
    // at least that much and leave the source empty.
    const size_t before = ReservedBytesInUse();
    { const ReservedArray<int> gone = std::move(array); }
    EXPECT_LE(ReservedBytesInUse(), before - (4 << 20));
    EXPECT_TRUE(array.empty());
}

TEST(ReservedArray, AValueOfItsOwnSurvivesTheMoveThatAddingItCauses) {
    // Full rooms of 64 KiB, so that the next record moves the array and unmaps what it left.
    ReservedArray<int> pushed(64 << 10);
    Append(&pushed, (64 << 10) / sizeof(int));
    // The argument refers to a record in the full room. Its value has to be taken before that room
    // is unmapped, or the new record would be read from memory that is gone.
    pushed.push_back(pushed[7]);
    EXPECT_EQ(pushed.back(), 7);

    ReservedArray<int> resized(64 << 10);
    Append(&resized, (64 << 10) / sizeof(int));
    const size_t size = resized.size();
    resized.resize(2 * size, resized[5]);
    EXPECT_EQ(resized[size], 5);
    EXPECT_EQ(resized.back(), 5);
}

TEST(ReservedArray, SizesBeyondTheAddressSpaceThrowAndLeaveTheArrayAsItWas) {
    ReservedArray<int> array;
    array.reserve(100);
    Append(&array, 50);
    // Multiplied by the 4 bytes of an int, these counts wrap around: 2^62 and 2^63 to zero,
    // SIZE_MAX to 2^64 - 4. A byte count that was not checked could pass for a small request.
    for (const size_t count : {size_t{1} << 62, SIZE_MAX / 2 + 1, SIZE_MAX}) {
        EXPECT_THROW(array.reserve(count), std::bad_alloc) << count;
        EXPECT_THROW(array.resize(count), std::bad_alloc) << count;
    }
    EXPECT_EQ(array.size(), 50u);
    EXPECT_TRUE(HoldsItsIndices(array));
    // 150 records exceed the 100 reserved, so growth must still work after the refusals.
    Append(&array, 100);
    EXPECT_TRUE(HoldsItsIndices(array));
}

// The soft limit on address space, lowered for a while to a little more than is mapped now.
class AddressSpaceLimit {
public:
    // The first number in statm is the mapped size in pages. If it cannot be read, pages stays 0
    // and the limit is left alone.
    explicit AddressSpaceLimit(size_t spare) {
        getrlimit(RLIMIT_AS, &mOld);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) {
                pages = 0;
            }
            std::fclose(statm);
        }
        rlimit lowered = mOld;
        lowered.rlim_cur = static_cast<rlim_t>(pages) * getpagesize() + spare;
        // The limit is only ever lowered. The hard limit stays as it was, which is what lets the
        // destructor raise the soft one again without privileges.
        mSet = pages != 0 && lowered.rlim_cur < mOld.rlim_cur && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() {
        if (mSet) {
            setrlimit(RLIMIT_AS, &mOld);
        }
    }
    bool Set() const { return mSet; }

    // Whether a mapping past the limit fails. An emulator that maps its guest's memory itself may not apply it.
    bool Binds(size_t bytes) const {
        // A mapping without access uses address space but no memory, so trying it costs nothing
        // when it succeeds.
        void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (probe == MAP_FAILED) {
            return true;
        }
        munmap(probe, bytes);
        return false;
    }

private:
    rlimit mOld{};
    bool mSet = false;
};

TEST(ReservedArray, ACopyThatCannotMapItsRoomFreesItsBlock) {
    ReservedArray<int> array(size_t{256} << 20);
    array.reserve(10000);  // a block of the bulk memory
    Append(&array, 20000);
    const size_t bulkBefore = BulkBytesInUse();
    const size_t roomsBefore = ReservedBytesInUse();
    {
        // 32 MiB leaves space for small allocations but not for the copy's room of 256 MiB. The
        // scope restores the limit on each way out, the skip included.
        const AddressSpaceLimit limit(size_t{32} << 20);
        ASSERT_TRUE(limit.Set());
        if (!limit.Binds(size_t{256} << 20)) {
            GTEST_SKIP() << "the limit on address space does not bind here";
        }
        // The copy fails after it may already have taken its block, so both counters are compared
        // afterwards to see that nothing stays behind.
        EXPECT_THROW(ReservedArray<int>{array}, std::bad_alloc);
    }
    EXPECT_EQ(BulkBytesInUse(), bulkBefore);
    EXPECT_EQ(ReservedBytesInUse(), roomsBefore);
    const ReservedArray<int> copy = array;
    EXPECT_TRUE(HoldsItsIndices(copy));
}

#if defined(ASR_RESERVED_ARRAY_CHECKED)
TEST(ReservedArrayDeathTest, TheSanitizerReportsAReadPastTheRecords) {
    ReservedArray<int> array;
    array.reserve(80);
    Append(&array, 100);
    array.resize(50);
    // Record 60 is in memory that is still mapped, so a plain read would succeed; the poisoning
    // done by resize is what makes it fail. The volatile read keeps the compiler from dropping it.
    const int* const past = array.data() + 60;
    EXPECT_DEATH(static_cast<void>(*static_cast<const volatile int*>(past)), "use-after-poison");
}

// The block has space for 80 records and holds 50. A resize to 100 needs the room, which cannot be
// had, and places 50 to 79 of the block must still be out of bounds afterwards.
TEST(ReservedArrayDeathTest, AGrowthThatFailsKeepsTheRecordsAfterTheLastOutOfBounds) {
    ReservedArray<int> array(size_t{1} << 62);  // a room that cannot be mapped
    array.reserve(80);
    Append(&array, 50);
    EXPECT_THROW(array.resize(100), std::bad_alloc);
    EXPECT_EQ(array.size(), 50u);
    const int* const past = array.data() + 60;
    EXPECT_DEATH(static_cast<void>(*static_cast<const volatile int*>(past)), "use-after-poison");
}
#endif

}  // namespace
}  // namespace kaldi
