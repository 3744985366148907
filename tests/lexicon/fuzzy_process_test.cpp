/*
 * Tests how a word is cut into subwords around the entries of a white list, and the helpers for
 * pinyin and phones. The usual path is to write a white list, read it into a FuzzyProcess, split a
 * word and turn the result into a string of texts with type numbers. That string makes order, text
 * and type comparable at once. Run cutting, syllable analysis and vowel mapping are static and are
 * tested without a list.
 */
#include "lexicon/fuzzy_process.h"

#include <gtest/gtest.h>

#include "failing_allocation.h"
#include "lexicon/utf_converter.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using namespace Testing;

// In the expected strings 0 is a run of digits, 1 of letters, 2 of Chinese characters, 3 a white
// word, 4 a joined piece and 6 anything else.
std::string Describe(const SubWords& subWords) {
    std::string text;
    for (const SubWord& subWord : subWords) {
        std::string utf8;
        UtfConverter::Utf16ToUtf8(subWord.text, utf8);
        text += utf8 + "(" + std::to_string(static_cast<int>(subWord.type)) + ")";
    }
    return text;
}

std::string Split(const std::string& whiteList, const std::string& word) {
    const TempDir dir;
    WriteFile(dir / "whitelist", whiteList);
    FuzzyProcess fuzzy;
    EXPECT_TRUE(fuzzy.ReadWhiteListDict(dir / "whitelist"));
    // This entry tells two outcomes apart: it survives when the word is too short or the list has
    // no words, but undecodable text leaves the result empty.
    SubWords subWords = {{u"untouched", SubWordType::kOther}};
    fuzzy.SplitByWhiteListCase(word, subWords);
    return Describe(subWords);
}

// In the first case 北京 is the white word and 欢迎你 the rest. Joining them gives 北京欢迎你, and the rest
// without its first character gives 迎你. A white word may have ten characters; the one with eleven
// is treated as ordinary text.
TEST(FuzzyProcess, SplitsAroundWhiteWords) {
    const struct {
        const char* whiteList;
        const char* word;
        const char* expected;
    } cases[] = {
        {"北京", "北京欢迎你", "北京(3)欢迎你(2)北京欢迎你(4)迎你(2)"},
        {" 北京\r\n\n欢迎\n", " 北京欢迎你\t", "北京(3)欢迎(3)北京欢迎(4)欢迎你(4)"},
        {"北京\n京", "北京欢迎你", "北京(3)京(3)欢迎你(2)京欢迎你(4)迎你(2)"},
        {"北京\n欢迎\n你", "北京欢迎你", "北京(3)欢迎(3)北京欢迎(4)你(3)北京欢迎你(4)"},
        {"北京\n北京市", "我爱北京ab,北京市", "我爱(2)北京(3)ab(1),(6)北京(3)北京市(4)"},
        {"上海", "张三丰a12", "张三丰(2)三丰(2)12(0)"},
        {"一二三四五六七八九十", "一二三四五六七八九十", "一二三四五六七八九十(3)"},
        {"一二三四五六七八九十百", "一二三四五六七八九十百", "一二三四五六七八九十百(2)"},
        {"北京", "北京\x80\x80", "北京(3)"},
        {"北京", "\x80\x80", ""},
        {"北京", " a ", "untouched(6)"},
        {" \n", "北京", "untouched(6)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.whiteList, c.word), c.expected) << c.word;
    }
}

TEST(FuzzyProcess, ReadsOnlyTheFirst50000LinesOfAWhiteList) {
    const LogCapture log;
    EXPECT_EQ(Split(std::string(49999, '\n') + "北京\n上海\n", "上海北京"), "上海(2)北京(3)");
    EXPECT_TRUE(log.Contains("read num exceed max"));
    EXPECT_FALSE(FuzzyProcess().ReadWhiteListDict("/no/such/whitelist"));
}

TEST(FuzzyProcess, CutsTextIntoRunsOfOneTypeAndFoldsTheirWidth) {
    SubWords subWords;
    // The code points sit at the edges of what counts as Chinese: U+4BD5 is still in, U+4BD6 is
    // out.
    FuzzyProcess::SplitIntoSubWords(u"aＢｚ1９中\u3400\u4BD5\uFAD9\u4BD6\u9FCD！＿x", subWords);
    EXPECT_EQ(Describe(subWords), "aBz(1)19(0)中\u3400\u4BD5\uFAD9(2)\u4BD6\u9FCD!_(6)x(1)");
    FuzzyProcess::RemoveNonUseWordsCase(subWords);
    EXPECT_EQ(Describe(subWords), "aBz(1)19(0)中\u3400\u4BD5\uFAD9(2)x(1)");
}

TEST(FuzzyProcess, AnalysesUpperCasePinyin) {
    const std::pair<const char*, const char*> cases[] = {
        {"ZHANGSAN", "ZH-ANG S-AN ok"},
        {"XIANG", "X-IANG ok"},
        {"AN", "-AN ok"},
        {"GUAIER", "G-UAI -ER ok"},
        {"LIZH", "L-I "},
        {"MA1", "M-A "},
        {"zhang", ""},
        {"", ""},
    };
    for (const auto& [pinyin, expected] : cases) {
        // Starts with one entry to show that the list is cleared even when the analysis fails.
        // Syllables found before a failure are kept, as L-I is for LIZH.
        std::vector<ChineseSyllable> syllables(1);
        const bool ok = FuzzyProcess::AnalysisChnSyllable(pinyin, syllables);
        std::string text;
        for (const ChineseSyllable& syllable : syllables) {
            text += syllable.initial + "-" + syllable.final + " ";
        }
        EXPECT_EQ(text + (ok ? "ok" : ""), expected);
    }
}

TEST(FuzzyProcess, SplitsWordsWhenItsDictionaryReaderCannotBeMade) {
    const TempDir dir;
    WriteFile(dir / "whitelist", "北京\n");
    const LogCapture log;
    // Must directly precede the constructor, whose first allocation is the one to fail.
    FailNextAllocation();
    FuzzyProcess fuzzy;
    EXPECT_TRUE(log.Contains("malloc fail"));
    ASSERT_TRUE(fuzzy.ReadWhiteListDict(dir / "whitelist"));
    SubWords subWords;
    fuzzy.SplitByWhiteListCase("北京欢迎你", subWords);
    EXPECT_EQ(Describe(subWords), "北京(3)欢迎你(2)北京欢迎你(4)迎你(2)");
}

TEST(FuzzyProcess, GivesEnglishVowelsTheFirstTone) {
    // AH and OW get a 1, AH0 keeps its own digit, and IH is left without one. Extra spaces are
    // removed.
    EXPECT_EQ(FuzzyProcess::MapEngVowelToChn(" HH AH  L OW AH0 IH"), "HH AH1 L OW1 AH0 IH");
    EXPECT_EQ(FuzzyProcess::MapEngVowelToChn(""), "");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
