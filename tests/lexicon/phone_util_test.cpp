/*
 * Tests the reader of the phone table, which places each name at the index given by its id, and
 * the filter that leaves only common Chinese characters in a text.
 */
#include "lexicon/phone_util.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using Names = std::vector<std::string>;

Names ReadTable(const std::string& text) {
    const Testing::TempDir dir;
    Testing::WriteFile(dir / "phones.txt", text);
    Names names;
    PhoneUtil::ReadId2Phone(dir / "phones.txt", names);
    return names;
}

TEST(PhoneUtil, IndexesNamesById) {
    // Ids without a name give empty strings, as 2 does here. The line starting with # is skipped,
    // or its id 9 would make the list longer.
    EXPECT_EQ(ReadTable("#0 9\nsil 0\n\nlonely\na1 3\nb2 1\n"), (Names{"sil", "b2", "", "a1"}));
    // A later line replaces an earlier one with the same id. The number is read up to the first
    // other character, so 1abc is 1 and abc is 0.
    EXPECT_EQ(ReadTable("old 1\nx  1abc\r\ny abc"), (Names{"y", "x"}));
    EXPECT_EQ(ReadTable("last 65535\n").size(), 65536U);
}

TEST(PhoneUtil, ABadIdOrTooManyLinesGiveNothing) {
    // 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits. One bad id also discards the
    // valid names before it.
    for (const std::string id : {"-1", "65536", "2147483647", "4294967297", "99999999999999999999999"}) {
        EXPECT_EQ(ReadTable("a 0\nb " + id + "\n"), Names()) << id;
    }
    const std::string full = "a 0" + std::string(50000, '\n');
    EXPECT_EQ(ReadTable(full), Names{"a"});
    EXPECT_EQ(ReadTable(full + "\n"), Names());
}

// The kept range is U+4E00 to U+9FA5 with both ends. Text that is not valid UTF-8 becomes empty.
TEST(PhoneUtil, TrimNonChnKeepsOnlyCommonIdeographs) {
    const std::pair<std::string, std::string> cases[] = {
        {"打开WiFi设置", "打开设置"}, {"〇1\u4DFF\u4E00\u9FA5\u9FA6", "\u4E00\u9FA5"}, {"abc", ""}, {"中\x80", ""}};
    for (auto [text, expected] : cases) {
        PhoneUtil::TrimNonChn(text);
        EXPECT_EQ(text, expected);
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
