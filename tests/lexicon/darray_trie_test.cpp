/*
 * Tests the double-array trie through the bytes of its file as well as through lookups. Keys and
 * values are built into a trie, saved, and read back as a string of 32-bit cells, which a test can
 * compare, hash or damage before loading it again. Other tests show that a refused build or load
 * leaves the earlier content answering. The last test looks at the graph builder, which merges
 * equal endings.
 */
#include "lexicon/darray_trie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "lexicon/sam_builder.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using namespace Testing;
using namespace std::string_literals;
using Keys = std::vector<std::string>;

// An empty value list usually hands over a null pointer here, which is how the null case below
// arises. Otherwise there must be one value for each key.
int Build(DArrayTrie& trie, const Keys& keys, const std::vector<int>& values) {
    return trie.Build(keys.size(), keys, values.data());
}

std::string FileOf(const Keys& keys, const std::vector<int>& values) {
    const TempDir dir;
    DArrayTrie trie;
    EXPECT_EQ(Build(trie, keys, values), 0);
    EXPECT_EQ(trie.Save((dir / "trie").c_str()), 0);
    return ReadFile(dir / "trie");
}

int Load(DArrayTrie& trie, const std::string& file) {
    const TempDir dir;
    WriteFile(dir / "trie", file);
    return trie.Open((dir / "trie").c_str());
}

// Works on a copy, so one good file can serve many damaged variants. The cell is written in the
// machine's byte order and must lie inside the file: index 2 covers bytes 8 to 11.
std::string WithCell(std::string file, size_t index, uint32_t cell) {
    std::memcpy(&file[index * sizeof(cell)], &cell, sizeof(cell));
    return file;
}

// The fixed seed gives the same keys on each run, which the stored hashes depend on. Bytes run
// from 1 to 255 because a null byte is refused, and lengths from 2 to maxLength. The set removes
// duplicates and sorts by unsigned byte, the order that Build demands.
Keys RandomSortedKeys(size_t count, size_t maxLength) {
    std::minstd_rand random(1);
    std::set<std::string> keys;
    while (keys.size() < count) {
        std::string key(2 + random() % (maxLength - 1), ' ');
        for (char& byte : key) {
            byte = static_cast<char>(1 + random() % 255);
        }
        keys.insert(key);
    }
    return {keys.begin(), keys.end()};
}

uint32_t Fnv1a(const std::string& bytes) {
    uint32_t hash = 0x811C9DC5;
    for (const char byte : bytes) {
        // Without the cast a byte above 0x7F could be sign-extended and change the upper bits of
        // the hash too.
        hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619;
    }
    return hash;
}

TEST(DArrayTrie, OneKeyGivesTheseCells) {
    // The root's offset 0x60 leads by 'a' to cell 1, whose offset 3 leads to the value in cell 2.
    // The first unused base is 1, so free cell i is labelled i ^ 1.
    std::string expected(1024, '\0');
    // Cells 0 to 2 are the root, the node for 'a' and its value, so the free cells start at 3,
    // whose label is 3 ^ 1 = 2.
    for (uint32_t i = 3; i < 256; ++i) {
        expected = WithCell(expected, i, i ^ 1);
    }
    // A child's cell is the parent's cell number XOR offset XOR label: 0 ^ 0x60 ^ 0x61 = 1 for
    // 'a', then 1 ^ 3 ^ 0 = 2 for the value. The top bit marks the value cell, with 7 in the bits
    // below it.
    expected = WithCell(WithCell(WithCell(expected, 0, 0x60 << 10), 1, 3 << 10 | 0x100 | 'a'), 2, 0x80000007);
    EXPECT_EQ(FileOf({"a"}, {7}), expected);
}

// Deployed files must stay reproducible. The sizes and hashes come from a separate model of the layout.
TEST(DArrayTrie, RandomKeysGiveTheFixedLayoutAndReadBack) {
    const struct {
        const char* what;
        size_t maxLength;
        int distinctValues;
        size_t cells;
        uint32_t hash;
    } cases[] = {
        {"shared endings", 10, 3, 81408, 0x374357B7},
        {"nothing shared", 10, 1 << 30, 117760, 0x7DE19697},
        {"offsets beyond 2^21", 250, 5000, 2495232, 0x13DE372B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Keys keys = RandomSortedKeys(20000, c.maxLength);
        std::vector<int> values;
        for (size_t i = 0; i < keys.size(); ++i) {
            // With 3 distinct values many keys agree and their endings can be shared. With 1 << 30
            // the remainder is the index itself, so no two keys have the same value.
            values.push_back(static_cast<int>(i) % c.distinctValues);
        }
        const std::string file = FileOf(keys, values);
        EXPECT_EQ(file.size(), c.cells * 4);
        EXPECT_EQ(Fnv1a(file), c.hash);

        DArrayTrie trie;
        ASSERT_EQ(Load(trie, file), 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(trie.Search(keys[i]), values[i]);
            // These neighbours differ from a key by one byte at the end. A shortened key may
            // happen to be in the list as well, so the sorted list decides whether an answer is
            // due.
            for (const std::string& other : {keys[i].substr(0, keys[i].size() - 1), keys[i] + "x", keys[i] + '\0'}) {
                ASSERT_EQ(trie.Search(other) >= 0, std::binary_search(keys.begin(), keys.end(), other));
            }
        }
    }
}

TEST(DArrayTrie, TakesExtremeKeysAndKeepsTheFirstOfEqualOnes) {
    // A build that recursed once per byte would go 300000 levels deep on this key.
    const std::string longKey(300000, 'z');
    DArrayTrie trie;
    ASSERT_EQ(Build(trie, {"ab", "ab", "abc", longKey}, {0, 2, INT32_MAX, 4}), 0);
    EXPECT_EQ(trie.Search("ab"), 0);
    EXPECT_EQ(trie.Search("abc"), INT32_MAX);
    EXPECT_EQ(trie.Search(longKey), 4);
    EXPECT_EQ(trie.Search(""), -1);
}

// Order is judged by unsigned bytes: 中 starts with 0xE4, which is above 'a', but as a signed char
// it would be negative and pass as sorted. The count is checked before the pointers, so two empty
// lists report the zero count.
TEST(DArrayTrie, RefusedKeysLeaveTheTrieAsItWas) {
    const struct {
        Keys keys;
        std::vector<int> values;
        const char* message;
    } cases[] = {
        {{"c", "b"}, {1, 2}, "key is not in order"},
        {{"ab", "a"}, {1, 2}, "key is not in order"},
        {{"中", "a"}, {1, 2}, "key is not in order"},
        {{"a", "b"}, {1, -1}, "negative value"},
        {{"a", "a\0b"s}, {1, 2}, "character is null"},
        {{""}, {1}, "length is zero"},
        {{}, {}, "keys num is zero!"},
        {{"a"}, {}, "keys or values is nullptr!"},
    };
    DArrayTrie trie;
    ASSERT_EQ(Build(trie, {"old"}, {5}), 0);
    for (const auto& c : cases) {
        const LogCapture log;
        EXPECT_EQ(Build(trie, c.keys, c.values), -1);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(trie.Search("old"), 5);
    }
}

TEST(DArrayTrie, OpenChecksTheLengthAndTheFirstBlock) {
    const std::string good = FileOf({"a"}, {7});
    DArrayTrie trie;
    // Up to three bytes after the last whole cell are ignored. A whole extra cell is not, since
    // the number of cells must be a multiple of 256.
    ASSERT_EQ(Load(trie, good + "xyz"), 0);

    const uint32_t root = 0x60 << 10;
    const std::string refused[] = {
        "",
        good.substr(0, 1020),
        good + "1234",
        WithCell(good, 0, root | 'x'),
        WithCell(good, 0, root | 0x100),
        WithCell(good, 0, 1 << 10 | 0x200),
        WithCell(good, 0, root | 0x80000000),
        WithCell(good, 0, 0),
        WithCell(good, 0, 512 << 10),
        WithCell(good, 255, 256 << 10),
    };
    for (const std::string& file : refused) {
        // The loop variable refers into the array, so the pointer difference is the index of the
        // case.
        EXPECT_EQ(Load(trie, file), -1) << "case " << &file - refused;
    }
    const TempDir dir;
    EXPECT_EQ(trie.Open(dir.Path().c_str()), -1);
    EXPECT_EQ(trie.Open((dir / "missing").c_str()), -1);
    // The trie from the first load still answers after all the refusals.
    EXPECT_EQ(trie.Search("a"), 7);
}

TEST(DArrayTrie, KeysThatLeadOutOfDamagedCellsAreAbsent) {
    // The root's children lie in the second block, which is not checked on loading.
    std::string file = WithCell(std::string(2048, '\0'), 0, 256 << 10);
    // Offset 0x1FFFFF points far beyond the 512 cells. For 'c' the value would be in cell 355 ^ 1
    // = 354, which is the cell of 'b' and lacks the top bit of a value.
    file = WithCell(file, 256 + 'a', 0x1FFFFF << 10 | 0x100 | 'a');
    file = WithCell(file, 256 + 'b', 0x1FFFFF << 10 | 0x300 | 'b');
    file = WithCell(file, 256 + 'c', 1 << 10 | 0x100 | 'c');  // its value would be a node
    DArrayTrie trie;
    ASSERT_EQ(Load(trie, file), 0);
    for (const char* key : {"a", "ax", "b", "bx", "c"}) {
        EXPECT_EQ(trie.Search(key), -1) << key;
    }
}

TEST(DArrayTrie, AnEmptyTrieAnswersNothingAndSavesNothing) {
    const TempDir dir;
    const LogCapture log;
    DArrayTrie trie;
    EXPECT_EQ(trie.Search("a"), -1);
    EXPECT_TRUE(log.Contains("the array is empty"));
    EXPECT_EQ(trie.Save((dir / "trie").c_str()), -1);
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST(SamBuilder, SharesEndingsOnlyIfTheirValuesAreEqual) {
    SamBuilder graph;
    ASSERT_EQ(graph.Insert("ax", 7), SamBuilder::kOk);
    ASSERT_EQ(graph.Insert("bx", 7), SamBuilder::kOk);
    ASSERT_EQ(graph.Insert("b", 1), SamBuilder::kOutOfOrder);
    ASSERT_EQ(graph.Insert("cx", 8), SamBuilder::kOk);
    // The graph is read only after Finish. The refused "b" before it does not disturb the keys
    // around it.
    graph.Finish();

    const uint32_t a = graph.GetChild(0);
    const uint32_t b = graph.GetBrother(a);
    const uint32_t c = graph.GetBrother(b);
    // Zero means that there is no further brother; it is also the number of the root, where the
    // walk began.
    EXPECT_EQ(graph.GetBrother(c), 0U);
    EXPECT_EQ(graph.GetChild(a), graph.GetChild(b));
    EXPECT_TRUE(graph.IsCrossing(graph.GetChild(a)));
    EXPECT_FALSE(graph.IsCrossing(graph.GetChild(c)));
    // The child of 'x' is the end node, which carries the value.
    EXPECT_EQ(graph.GetValue(graph.GetChild(graph.GetChild(c))), 8);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
