/*
 * Checks how the phone lists of a word are found and split, on index files put together byte by
 * byte. IndexBytes lays out a 32-bit count, a table of 32-bit offsets and the 16-bit phones; Load
 * writes them to a file and initialises the indexer from it; Query copies the pointer and count
 * pairs it gets into vectors that can be compared.
 */
#include "resource/word_phone_indexer.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/log_capture.h"
#include "utils/byte_reader.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using Lists = std::vector<std::vector<int16_t>>;

// An offset counts phones from the start of the phone block, not bytes. The count is written as
// given, so that a test can make it disagree with the table.
std::string IndexBytes(int32_t count, const std::vector<int32_t>& offsets, const std::vector<int16_t>& phones) {
    std::string bytes;
    Utils::AppendBytes(bytes, count);
    for (const int32_t offset : offsets) {
        Utils::AppendBytes(bytes, offset);
    }
    for (const int16_t phone : phones) {
        Utils::AppendBytes(bytes, phone);
    }
    return bytes;
}

class WordPhoneIndexerTest : public testing::Test {
protected:
    bool Load(const std::string& bytes) {
        // Drops the index of the Load before, which could otherwise still answer queries after a
        // file is refused.
        mIndexer.UnInit();
        WriteFile(mDir / "w2p.idx", bytes);
        return mIndexer.Init(mDir / "w2p.idx");
    }

    // The output vector is kept, so that every query must replace what the one before it left.
    Lists Query(int wordId) {
        const bool found = mIndexer.Word2Phones(wordId, mFound);
        EXPECT_EQ(found, !mFound.empty());
        Lists lists;
        for (const auto& [phones, count] : mFound) {
            lists.emplace_back(phones, phones + count);
        }
        return lists;
    }

    TempDir mDir;
    WordPhoneIndexer mIndexer;
    std::vector<WordPhoneIndexer::Pronunciation> mFound;
};

TEST_F(WordPhoneIndexerTest, SplitsAListIntoItsPronunciations) {
    // A -1 separates pronunciations and a -2 ends the list, so the 9 behind it is not read. Two -1
    // in a row give an empty pronunciation, but a -1 right before the -2 adds none. Other negative
    // values, such as -7, are kept as phones.
    const std::pair<std::vector<int16_t>, Lists> cases[] = {
        {{5, 6, -1, 7, -2, 9}, {{5, 6}, {7}}},
        {{5, -1, -1, 8, -2}, {{5}, {}, {8}}},
        {{5, 6, -1, -2}, {{5, 6}}},
        {{5, -7, -1, 8, 9}, {{5, -7}, {8, 9}}},  // The file ends first.
    };
    for (const auto& [list, expected] : cases) {
        std::vector<int16_t> phones = {1, 2, -2};
        phones.insert(phones.end(), list.begin(), list.end());
        // The added byte is half a phone and has to be left out, which matters most in the last
        // case, where the list runs to the end of the file.
        ASSERT_TRUE(Load(IndexBytes(2, {0, 3}, phones) + "x"));
        EXPECT_EQ(Query(1), expected);
        EXPECT_EQ(Query(0), (Lists{{1, 2}}));
    }
}

TEST_F(WordPhoneIndexerTest, RefusesWordsThatHaveNoList) {
    // With two phones only the offsets 0 and 1 are valid. Word 2 points just past the end, and
    // word 4 at the -2, where its list would have no phone.
    ASSERT_TRUE(Load(IndexBytes(5, {0, -1, 2, INT32_MAX, 1}, {4, -2})));
    const std::pair<int, const char*> cases[] = {
        {-1, "invalid params, word id is -1"}, {5, "invalid params, word id is 5"}, {1, "pointer is out of range"},
        {2, "pointer is out of range"},        {3, "pointer is out of range"},      {4, "first element -2 invalid"},
    };
    for (const auto& [wordId, message] : cases) {
        const LogCapture log;
        EXPECT_EQ(Query(0), Lists{{4}});
        EXPECT_EQ(Query(wordId), Lists{});
        EXPECT_TRUE(log.Contains(message)) << wordId;
    }
    mIndexer.UnInit();
    EXPECT_EQ(Query(0), Lists{});
}

TEST_F(WordPhoneIndexerTest, RefusesAFileTooShortForItsTable) {
    // Three offsets need 16 bytes with the count, and the third file has 14. A table for 1 << 30
    // words takes 2 to the power of 32 bytes, which would wrap to 0 in a 32-bit size and let the
    // last file pass.
    for (const std::string& bytes : {std::string(), std::string("ab"), IndexBytes(3, {0, 0}, {1}),
                                     IndexBytes(-1, {0}, {1}), IndexBytes(1 << 30, {0}, {1})}) {
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(Query(0), Lists{});
    }
    EXPECT_FALSE(mIndexer.Init(""));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
