/*
 * Checks the conversion between UTF-8 and UTF-16 and the shared table of character widths and
 * classes. The conversion tests look at the return value, the output and, for refused UTF-8, the
 * log line. The table tests take the shared table, release it and go on using the pointer they
 * hold, first on one thread and then with two threads splitting text while the main thread keeps
 * releasing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lexicon/charactor_handler.h"
#include "lexicon/fuzzy_process.h"
#include "lexicon/utf_converter.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using Testing::LogCapture;

TEST(UtfConverter, ConvertsAndDropsWhatOneCodeUnitCannotHold) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"中文", u"中文"},
        {"\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFEFF\uFFFF", u"\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFEFF\xFFFF"},
        {"a\U0001F600b", u"ab"},
        {"x\xC0\x80y\xC1\xBFz\xE0\x9F\xBF", u"xyz"},  // overlong
        {"x\xED\xA0\x80y\xED\xBF\xBF", u"xy"},        // surrogates
    };
    for (const auto& [utf8, expected] : cases) {
        // The old content shows that a successful conversion replaces the output instead of
        // appending to it.
        std::u16string units = u"old";
        EXPECT_TRUE(UtfConverter::Utf8ToUtf16(utf8, units)) << utf8;
        EXPECT_EQ(units, expected) << utf8;
        std::string back;
        EXPECT_TRUE(UtfConverter::Utf16ToUtf8(units, back));
        EXPECT_EQ(back, UtfConverter::GetLegalUtf8Algorithm(utf8));
    }
}

// A string is refused when nothing is left after dropping, as with the lone emoji, or when a
// sequence is broken. A lead byte with enough bytes after it, such as C3 41, gets past the
// legality check and fails only in the conversion, hence the second message.
TEST(UtfConverter, RefusesInvalidUtf8AndKeepsTheOutput) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "from str is not legal"},
        {"\U0001F600", "from str is not legal"},
        {"a\x80z", "from str is not legal"},
        {"a\xF8zzzz", "from str is not legal"},
        {"a\xC3", "from str is not legal"},
        {"a\xE4\xB8", "from str is not legal"},
        {"a\xF0\x9F\x98", "from str is not legal"},
        {"\xC3\x41", "convert str is"},
        {"\xE4\xB8z", "convert str is"},
    };
    for (const auto& [utf8, message] : cases) {
        const LogCapture log;
        std::u16string units = u"old";
        EXPECT_FALSE(UtfConverter::Utf8ToUtf16(utf8, units)) << utf8;
        EXPECT_EQ(units, u"old");
        EXPECT_TRUE(log.Contains(message)) << utf8;
    }
}

TEST(UtfConverter, JoinsSurrogatePairsAndRefusesLoneOnes) {
    std::string utf8;
    EXPECT_TRUE(UtfConverter::Utf16ToUtf8(u"\xD83D\xDE00\xDBFF\xDFFF", utf8));
    for (const char16_t* lone : {u"\xD800", u"\xD800z", u"\xDC00\xDC00", u"\xD800\xD800", u"\xD800\xE000"}) {
        EXPECT_FALSE(UtfConverter::Utf16ToUtf8(lone, utf8));
    }
    // The five refusals above left the first result in place. An empty input, by contrast,
    // succeeds and clears the output, although Utf8ToUtf16 refuses one.
    EXPECT_EQ(utf8, "\U0001F600\U0010FFFF");
    EXPECT_TRUE(UtfConverter::Utf16ToUtf8(u"", utf8));
    EXPECT_EQ(utf8, "");
}

TEST(CharactorHandler, HoldsWidthsAndClassesAndOutlivesItsRelease) {
    const auto table = CharactorHandler::GetInstance();
    EXPECT_EQ(CharactorHandler::GetInstance(), table);
    CharactorHandler::ReleaseInstance();
    // The old table is still held here, so a new one cannot get the same address and the
    // comparison is reliable.
    EXPECT_NE(CharactorHandler::GetInstance(), table);

    EXPECT_EQ(table->FullWidth(u'A'), u'Ａ');
    EXPECT_EQ(table->HalfWidth(u'～'), u'~');
    EXPECT_EQ(table->FullWidth(u'_'), 0);
    EXPECT_EQ(table->ClassOf(u','), CharClass::kPunctuation);
    EXPECT_EQ(table->ClassOf(u'市'), CharClass::kPlaceSuffix);
    int counts[3] = {};
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would
    // never end.
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        ++counts[static_cast<int>(table->ClassOf(static_cast<char16_t>(unit)))];
    }
    EXPECT_EQ(counts[1], 664);
    EXPECT_EQ(counts[2], 12);
}

TEST(CharactorHandler, WordsAreSplitWhileAnotherThreadReleasesTheTable) {
    std::atomic<int> busy = 2;
    const auto split = [&busy] {
        for (int i = 0; i < 200; ++i) {
            std::u16string text;
            SubWords subWords;
            EXPECT_TRUE(UtfConverter::Utf8ToUtf16("ab中文", text));
            FuzzyProcess::SplitIntoSubWords(text, subWords);
            EXPECT_EQ(subWords.size(), 2U);
            EXPECT_EQ(CharactorHandler::GetInstance()->HalfWidth(u'Ａ'), u'A');
        }
        // The release loop below waits for this. An ASSERT in the lambda would return before it
        // and leave that loop spinning, so the checks use EXPECT.
        --busy;
    };
    std::thread first(split);
    std::thread second(split);
    while (busy > 0) {
        CharactorHandler::ReleaseInstance();
        std::this_thread::yield();
    }
    first.join();
    second.join();
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
