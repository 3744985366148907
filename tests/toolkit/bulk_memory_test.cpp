/*
 * Checks the bulk allocator from outside, by asking the kernel which pages are mapped or resident
 * and by reading the count of bytes in use. That count is shared by the whole process, so tests
 * compare it with an earlier value or with the size of a block they hold. Where a live block does
 * not show up in it, the blocks come from the sanitizer's heap and the test skips itself.
 */
#include "toolkit/memory/bulk_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <future>
#include <random>
#include <string>

namespace kaldi {
namespace {

bool IsMapped(uintptr_t address) {
    unsigned char resident = 0;
    // mincore wants the start of a page and fails for a page that is not mapped. With pages of
    // 4096 bytes, address 0x7003 becomes 0x7000.
    return mincore(reinterpret_cast<void*>(address - address % getpagesize()), 1, &resident) == 0;
}

TEST(BulkMemory, BlocksOfSeveralThreadsNeverOverlap) {
    const auto churn = [](int seed) {
        std::minstd_rand random(seed);
        std::vector<BulkVector<int>> blocks(8);
        for (int step = 0; step < 200; ++step) {
            BulkVector<int>& block = blocks[random() % blocks.size()];
            // Each block is filled with a single value, so a write from an overlapping block shows
            // up as a second one. An empty block passes without front() being called.
            EXPECT_TRUE(std::all_of(block.begin(), block.end(), [&](int value) { return value == block.front(); }));
            // From a few bytes to more than a slab.
            block = BulkVector<int>(random() % (size_t{1} << random() % 21), static_cast<int>(random()));
        }
    };
    const size_t before = BulkBytesInUse();
    auto other = std::async(std::launch::async, churn, 1);
    churn(2);
    // Waits until the other thread's blocks are freed too, without which the count below would not
    // be settled.
    other.get();
    EXPECT_EQ(BulkBytesInUse(), before);
}

TEST(BulkMemory, GapsAreFilledAndASlabGoesBackWithItsLastBlock) {
    // Too large for any slab that other tests may have left.
    constexpr size_t kBytes = 9 << 20;
    BulkVector<char> large(kBytes);
    if (BulkBytesInUse() < kBytes) {
        GTEST_SKIP() << "the address sanitizer keeps the blocks";
    }
    const auto address = reinterpret_cast<uintptr_t>(large.data());
    large = BulkVector<char>();
    EXPECT_FALSE(IsMapped(address));

    BulkVector<char> first(100000);
    // Keeps the slab alive while its neighbour is freed, so that a gap is left to fill.
    const BulkVector<char> second(100000);
    const void* gap = first.data();
    first = BulkVector<char>();
    EXPECT_EQ(BulkVector<char>(100000).data(), gap);
}

bool IsResident(uintptr_t address) {
    unsigned char resident = 0;
    // A page can be mapped without being in memory. The lowest bit tells the two apart.
    return mincore(reinterpret_cast<void*>(address - address % getpagesize()), 1, &resident) == 0 &&
           (resident & 1) != 0;
}

// The advice flags of the mapping that holds the address, as /proc/self/smaps gives them.
std::string AdviceAt(uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t begin = 0;
        uintptr_t end = 0;
        // Only the head of a mapping starts with two hexadecimal numbers joined by a dash. A line
        // such as AnonHugePages gives one, from its A, and so leaves the state as it is.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2) {
            inside = begin <= address && address < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(BulkMemory, ReleasedPagesStayAwayUntilTheyAreWrittenAgain) {
    constexpr size_t kBytes = size_t{1} << 20;
    BulkVector<char> block(kBytes, 'x');
    if (BulkBytesInUse() < kBytes) {
        GTEST_SKIP() << "the address sanitizer keeps the blocks on its heap";
    }
    // Far from both ends, whose pages may be shared with other data and need not be released.
    const auto middle = reinterpret_cast<uintptr_t>(block.data()) + kBytes / 2;
    ASSERT_TRUE(IsResident(middle));
    // Asked before the release, which changes the advice.
    const bool huge = AdviceAt(middle).find(" hg") != std::string::npos;
    ReleaseBulkPages(block.data(), kBytes);
    EXPECT_FALSE(IsResident(middle));
    // Released pages read as zeros. Up to 8192 bytes at each end are left out, since a page that
    // the block covers only in part may keep its content.
    EXPECT_TRUE(std::all_of(block.begin() + 8192, block.end() - 8192, [](char c) { return c == 0; }));
    // Where huge pages are asked for, the released range is no longer among them, or the kernel would fill it again.
    if (huge) {
        EXPECT_NE(AdviceAt(middle).find(" nh"), std::string::npos) << AdviceAt(middle);
    }
    block.back() = 'y';
    EXPECT_EQ(block.back(), 'y');
}

TEST(BulkMemory, ImpossibleSizeThrows) {
    if (const BulkVector<char> probe(100000); BulkBytesInUse() == 0) {
        GTEST_SKIP() << "the address sanitizer would end the process";
    }
    // SIZE_MAX would wrap around to a small number if anything were added to it. PTRDIFF_MAX
    // leaves room for that but is far more than can be mapped.
    EXPECT_THROW(AllocateBulk(SIZE_MAX), std::bad_alloc);
    EXPECT_THROW(AllocateBulk(PTRDIFF_MAX), std::bad_alloc);
}

}  // namespace
}  // namespace kaldi
