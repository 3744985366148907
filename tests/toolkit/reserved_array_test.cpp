#include "toolkit/memory/reserved_array.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <numeric>

namespace kaldi {
namespace {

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

void Append(ReservedArray<int>* array, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto index = static_cast<int>(array->size());
        array->emplace_back() = index;
    }
}

TEST(ReservedArray, PastItsReservedPartGrowsInPlaceAndCostsOnlyWhatItHolds) {
    ReservedArray<int> array;
    array.reserve(10000);
    Append(&array, 10000);
    const int* const block = array.data();
    const size_t before = ReservedBytesInUse();
    Append(&array, 3 << 20);  // 12 MiB
    EXPECT_NE(array.data(), block);
    EXPECT_TRUE(HoldsItsIndices(array));
    const int* const room = array.data();
    Append(&array, 1000);
    EXPECT_EQ(array.data(), room);
    EXPECT_GE(ReservedBytesInUse() - before, array.size() * sizeof(int));
    EXPECT_LT(ReservedBytesInUse() - before, array.size() * sizeof(int) + (1 << 20));

    array.resize(10, -1);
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
    const int* const kept = &array[2 << 20];
    const int* const beyond = &array[3 << 20];
    ASSERT_TRUE(IsResident(beyond));

    array.resize((2 << 20) + 1);
    array.shrink_to_fit();
    EXPECT_FALSE(IsResident(beyond));
    EXPECT_TRUE(IsResident(kept));
    EXPECT_TRUE(HoldsItsIndices(array));
    EXPECT_LT(ReservedBytesInUse() - before, (8 << 20) + (64 << 10) + 1);

    array.resize(1000);
    array.shrink_to_fit();
    EXPECT_EQ(array.data(), block);
    EXPECT_TRUE(HoldsItsIndices(array));
    EXPECT_EQ(ReservedBytesInUse(), before);
    EXPECT_FALSE(IsResident(kept));

    Append(&array, 4 << 20);
    EXPECT_TRUE(HoldsItsIndices(array));
    array.clear();
    EXPECT_EQ(array.data(), block);
    EXPECT_EQ(ReservedBytesInUse(), before);
}

TEST(ReservedArray, MovesToALargerRoomWhenItsOwnIsFull) {
    ReservedArray<int> array(1 << 20);
    Append(&array, 100);
    const ReservedArray<int> copy = array;
    Append(&array, 1 << 20);  // four times the room
    EXPECT_TRUE(HoldsItsIndices(array));
    EXPECT_EQ(copy.size(), 100u);
    EXPECT_TRUE(HoldsItsIndices(copy));
    EXPECT_NE(copy.data(), array.data());

    const size_t before = ReservedBytesInUse();
    { const ReservedArray<int> gone = std::move(array); }
    EXPECT_LE(ReservedBytesInUse(), before - (4 << 20));
    EXPECT_TRUE(array.empty());
}

#if defined(ASR_RESERVED_ARRAY_CHECKED)
TEST(ReservedArrayDeathTest, TheSanitizerReportsAReadPastTheRecords) {
    ReservedArray<int> array;
    array.reserve(80);
    Append(&array, 100);
    array.resize(50);
    const int* const past = array.data() + 60;
    EXPECT_DEATH(static_cast<void>(*static_cast<const volatile int*>(past)), "use-after-poison");
}
#endif

}  // namespace
}  // namespace kaldi
