/*
 * Checks the small text helpers: splitting, number conversion, JSON reading, a stream buffer over
 * bytes and the names of wake-up files. Many outputs start with marker values, so a helper that
 * writes before it has checked its input is caught. The wake-up names depend on static settings,
 * which outlast the test that makes them.
 */
#include <gmock/gmock.h>

#include <istream>

#include "support/files.h"
#include "utils/array_buffer.h"
#include "utils/json_utils.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(StringUtil, SplitsAndTrims) {
    std::vector<std::string> pieces = {"stale"};
    std::string text = ",a,,b,";
    StringUtil::Split(text, ",", pieces);
    EXPECT_THAT(pieces, ElementsAre("a", "b"));
    // This splitter keeps empty pieces and appends a delimiter to the caller's text, as the next
    // check shows; Split drops empty pieces and leaves the text alone.
    EXPECT_THAT(StringUtil::StringSplit(text, ","), ElementsAre("", "a", "", "b", ""));
    EXPECT_EQ(text, ",a,,b,,");
    StringUtil::Split("a::b:", "::", pieces);
    EXPECT_THAT(pieces, ElementsAre("a", "b:"));

    text = " \t你, (好)!\r\n";
    StringUtil::Trim(text);
    EXPECT_EQ(text, "你, (好)!");
    StringUtil::TrimSpecialChars(text);
    EXPECT_EQ(text, "你好");

    std::string key;
    std::string value;
    // The first = divides the line, so the value may hold another. Both sides are trimmed before
    // the check for emptiness, which is why "a= " fails below.
    ASSERT_TRUE(StringUtil::SplitLineToPair(" a = b=c ", key, value));
    EXPECT_EQ(key + "|" + value, "a|b=c");
    for (const char* line : {"", "a", "a=", "=b", "a= "}) {
        EXPECT_FALSE(StringUtil::SplitLineToPair(line, key, value)) << line;
    }
}

TEST(StringUtil, ConvertsNumbersThatFit) {
    constexpr int kUntouched = 77;
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits. A blank is taken before a number
    // but not after it.
    const std::pair<const char*, int> cases[] = {
        {" -12", -12},    {"+2147483647", INT32_MAX}, {"4294967296", kUntouched},
        {"", kUntouched}, {"12 ", kUntouched},        {"-2147483649", kUntouched}};
    for (const auto& [text, expected] : cases) {
        int value = kUntouched;
        EXPECT_EQ(StringUtil::StringToInt(text, value), expected != kUntouched) << text;
        EXPECT_EQ(value, expected) << text;
    }
    EXPECT_EQ(StringUtil::LeadingFloat(" +0.25;"), 0.25F);
    EXPECT_EQ(StringUtil::LeadingFloat(""), 0);
    EXPECT_EQ(StringUtil::Float2String(-0.456F, 2), "-0.46");
    EXPECT_EQ(StringUtil::Float2String(1, 97), "1." + std::string(97, '0'));
    EXPECT_EQ(StringUtil::Float2String(1, 98), "");
}

TEST(StringUtil, BadJsonIsFalseAndNeverThrows) {
    const Testing::TempDir dir;
    Json::Value value;
    // Two thousand open brackets go past jsoncpp's depth limit, at which it throws instead of
    // returning false.
    for (const std::string& text : {std::string(), std::string("{\"a\":"), std::string(2000, '[')}) {
        Testing::WriteFile(dir / "file", text);
        EXPECT_FALSE(StringUtil::ParseJsonStr(text, value));
        EXPECT_FALSE(StringUtil::ParseJsonFile(dir / "file", value));
    }
    value = "a scalar left from before";
    ASSERT_TRUE(StringUtil::ParseJsonStr("{\"a\": 1} // comment", value));
    EXPECT_EQ(value["a"], 1);
}

TEST(JsonUtils, AWrongElementLeavesTheOutputUntouched) {
    Json::Value root;
    ASSERT_TRUE(StringUtil::ParseJsonStr(
        R"({"mixed": [1, 2.5, -3], "rows": [[1], [2.5]], "names": ["x"], "kept": ["new"], "none": []})", root));

    std::vector<int> ints = {9};
    std::vector<float> floats;
    // The 1 fits an int but the 2.5 does not, so all elements must be checked before the first is
    // stored.
    JsonUtils::Load1DVectorData(root, "mixed", ints);
    JsonUtils::Load1DVectorData(root["mixed"], "not an object", ints);
    JsonUtils::Load1DVectorData(root, "mixed", floats);
    EXPECT_THAT(ints, ElementsAre(9));
    EXPECT_THAT(floats, ElementsAre(1, 2.5, -3));

    std::vector<std::vector<int>> intRows = {{9}};
    std::vector<std::vector<float>> floatRows;
    JsonUtils::Load2DVectorData(root, "rows", intRows);
    JsonUtils::Load2DVectorData(root, "rows", floatRows);
    EXPECT_THAT(intRows, ElementsAre(ElementsAre(9)));
    EXPECT_THAT(floatRows, ElementsAre(ElementsAre(1), ElementsAre(2.5)));

    uint32_t count = 0;
    // Only index 0 holds an unsigned number: 2.5 and -3 do not fit and index 3 is past the end, so
    // the 1 stays.
    for (uint32_t index = 0; index < 4; ++index) {
        JsonUtils::LoadVectorIndex(root["mixed"], index, count);
        EXPECT_EQ(count, 1U);
    }

    std::map<std::string, std::vector<std::string>> lists = {{"kept", {"old"}}};
    // A key that is already there keeps its list, and an empty array or one of numbers adds none.
    JsonUtils::LoadStringKeyArrayValueMap(root, lists);
    EXPECT_THAT(lists, ElementsAre(Pair("kept", ElementsAre("old")), Pair("names", ElementsAre("x"))));
}

TEST(ArrayBuffer, HighBytesAreNotTheEnd) {
    // 0xFF in a signed char is -1, the usual value of EOF, so it must be handed on as unsigned.
    // The length of 3 keeps the x out.
    const unsigned char bytes[] = {'7', ' ', 0xFF, 'x'};
    ArrayBuffer buffer(bytes[0], 3);
    std::istream in(&buffer);
    int number = 0;
    std::string rest;
    in >> number >> rest;
    EXPECT_EQ(number, 7);
    EXPECT_EQ(rest, "\xFF");
    EXPECT_TRUE(in.eof());
}

TEST(WakeupConf, ExtendedNamesApplyOnlyToThePackedSet) {
    using Wakeup::WakeupConf;
    const auto names = [](bool packed, bool extended) {
        WakeupConf::SetConf(packed);
        WakeupConf::SetNodesExt(extended);
        return WakeupConf::GetTree() + WakeupConf::GetG2PTxt();
    };
    EXPECT_EQ(names(true, true), "/kws2_domainDict_10.dat/kws1_domainDict_17.dat");
    EXPECT_EQ(names(true, false), "/kws2_domainDict_10.dat/kws1_domainDict_07.dat");
    EXPECT_EQ(names(false, true), "/tree/g2p.txt");
    EXPECT_EQ(names(false, false), "/tree/g2p.txt");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
