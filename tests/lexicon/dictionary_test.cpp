/*
 * Runs the Chinese and English dictionary builders on word lists and reads the results back
 * through TrieUtils. A builder turns a list into two files, a trie that maps a word to an offset
 * and a heap that holds the readings at that offset. The fixture writes the inputs, builds, and
 * opens the files only if the build succeeded. Tests then compare lookups, raw heap bytes and log
 * lines, or damage a file between building and opening. The remaining tests cover list merging,
 * comparison of pinyin and splitting into characters.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "failing_allocation.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "lexicon/pinyin.h"
#include "lexicon/text_lines.h"
#include "lexicon/trie_utils.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using namespace Testing;
using namespace std::string_literals;
using Asr::ChnDictMaker;
using Asr::EngDictMaker;
using testing::IsEmpty;
using Strings = std::vector<std::string>;
using Readings = TrieUtils::Readings;

// Inputs and outputs have separate directories, so a test can list mOut to see what a build left
// behind. All builds of one test share mOut, and a later build meets the files of an earlier one.
class Dictionary : public testing::Test {
protected:
    // True means built and opened. After a failed build the open is skipped, so mReader keeps
    // whatever it had open before.
    bool BuildChinese(const std::string& list, const std::string& table = ReadFile(DataPath("lexicon/pinyin2cmu"))) {
        WriteFile(mInput / "list", list);
        WriteFile(mInput / "table", table);
        return ChnDictMaker().BuildG2pDict(mInput / "list", mInput / "table", mOut.Path()) && OpenChinese();
    }

    bool BuildEnglish(const std::string& list) {
        WriteFile(mInput / "list", list);
        return EngDictMaker().BuildEngG2pDict(mInput / "list", mOut.Path()) &&
               mReader.TrieEngOpen(mOut / "eng-darts.dic", mOut / "eng_heap");
    }

    bool OpenChinese() { return mReader.TrieChnOpen(mOut / "chn-darts.dic", mOut / "chn_heap"); }

    TempDir mInput;
    TempDir mOut;
    LogCapture mLog;
    TrieUtils mReader;
};

// Collects the readings of a repeated word in list order. Each line needs a tab and a second
// field, because at(1) throws without one.
std::map<std::string, Strings> SecondFieldsByWord(const std::string& list) {
    std::map<std::string, Strings> words;
    for (const std::string& line : Pieces(list, "\n")) {
        words[Pieces(line, "\t").at(0)].push_back(Pieces(line, "\t").at(1));
    }
    return words;
}

TEST_F(Dictionary, EveryWordOfTheSampleListsReadsBack) {
    const std::string chinese = ReadFile(DataPath("lexicon/chinese_g2p.txt"));
    ASSERT_TRUE(BuildChinese(chinese));
    // Guards against a list that is empty or cut short, for which the loop below would pass
    // without checking much.
    ASSERT_GT(SecondFieldsByWord(chinese).size(), 6000U);
    for (const auto& [word, expected] : SecondFieldsByWord(chinese)) {
        Strings pinyin;
        for (const Strings& reading : mReader.TrieChnWordsPySearch(word)) {
            pinyin.push_back(Join(reading, " "));
        }
        ASSERT_EQ(pinyin, expected) << word;
        ASSERT_EQ(mReader.TrieChnWordsPhSearch(word).size(), expected.size()) << word;
    }
    EXPECT_EQ(mReader.TrieChnWordPhSearch(u"行"), (Strings{"X IY2 NG2", "HH AA2 NG2", "HH AH2 NG2"}));

    const std::string english = ReadFile(DataPath("lexicon/english_g2p.txt"));
    ASSERT_TRUE(BuildEnglish(english));
    ASSERT_GT(SecondFieldsByWord(english).size(), 500U);
    for (auto [word, expected] : SecondFieldsByWord(english)) {
        // The dictionary stores phones after FixEngPron, so the expected ones must go through it
        // too. The loop takes copies to make that possible.
        std::transform(expected.begin(), expected.end(), expected.begin(), EngDictMaker::FixEngPron);
        ASSERT_EQ(mReader.TrieEngWordPhSearch(word), expected) << word;
    }
}

TEST_F(Dictionary, ChineseReadingsAreStoredInListOrderAndComeBackGrouped) {
    ASSERT_TRUE(BuildChinese("银行\tyin2 hang2\r\n啊\tA0\n银行\t yin2  xing2\n"));
    // Records follow the byte order of the words, so 啊 comes before 银行. Each holds syllable and
    // phones in turn, each followed by a tab, and ends with a zero byte. Both readings of 银行 share
    // one record although another word stands between them in the list.
    EXPECT_EQ(ReadFile(mOut / "chn_heap"),
              "A0\tAA5\t\0yin2\tY IY2 N2\thang2\tHH AA2 NG2\tyin2\tY IY2 N2\txing2\tX IY2 NG2\t\0"s);

    // The record has no mark between readings. The word has two characters, so its four syllables
    // are cut into groups of two, while the single-character lookup further down returns them
    // flat.
    EXPECT_EQ(mReader.TrieChnWordsPySearch(u"银行"), (Readings{{"yin2", "hang2"}, {"yin2", "xing2"}}));
    EXPECT_EQ(mReader.TrieChnWordsPhSearch(u"银行"), (Readings{{"Y IY2 N2", "HH AA2 NG2"}, {"Y IY2 N2", "X IY2 NG2"}}));
    EXPECT_EQ(mReader.TrieChnWordPySearch(u"银行"), (Strings{"yin2", "hang2", "yin2", "xing2"}));
    EXPECT_TRUE(mReader.TrieChnWordsExist(u"银行"));
    for (const char* absent : {"银", "", "\xE9\x93"}) {
        EXPECT_FALSE(mReader.TrieChnWordsExist(absent));
        EXPECT_THAT(mReader.TrieChnWordsPySearch(absent), IsEmpty());
    }
    // A lone surrogate has no UTF-8 form, so the lookup ends at the conversion.
    EXPECT_FALSE(mReader.TrieChnWordsExist(u"\xD800"));
    EXPECT_TRUE(mLog.Contains("chn exist convert utf16 to utf8 failed"));
}

TEST_F(Dictionary, ChineseLinesAreChosenByFormCharactersAndPosition) {
    const std::string longest(300, '7');
    std::string list = "妈\tma1\n９\tjiu3\n" + longest + "\tqi1\n" + longest + "7\tqi2\n" +
                       "m妈\tma1 ma1\n"  // its syllables come from a valid word
                       "b爸\tba4\n"
                       "嗯\tng2\n"
                       "无\twu\n"
                       "三\tsan1\textra\n"
                       "四\n";
    // The blank lines pad the list so that 末 is on the last line that is used and 多 on the one
    // after it.
    list += std::string(24998 - Pieces(list, "\n").size(), '\n') + "末\tmo4\n多\tduo1\n";
    ASSERT_TRUE(BuildChinese(list));
    for (const std::string& word : Strings{"妈", "９", longest, "m妈", "末"}) {
        EXPECT_TRUE(mReader.TrieChnWordsExist(word)) << word;
    }
    for (const std::string& word : Strings{longest + "7", "b爸", "嗯", "无", "三", "四", "多"}) {
        EXPECT_FALSE(mReader.TrieChnWordsExist(word)) << word;
    }
}

TEST_F(Dictionary, AChineseBuilderWithoutItsConverterObjectStillBuilds) {
    WriteFile(mInput / "list", "妈\tma1\n");
    // This must stand directly before the maker, since the very next allocation on this thread
    // uses up the failure. The log line then shows that the converter was the object hit.
    FailNextAllocation();
    ChnDictMaker maker;
    EXPECT_TRUE(mLog.Contains("UtfConverter make shared fail"));
    ASSERT_TRUE(maker.BuildG2pDict(mInput / "list", DataPath("lexicon/pinyin2cmu"), mOut.Path()));
    ASSERT_TRUE(OpenChinese());
    EXPECT_EQ(mReader.TrieChnWordPhSearch("妈"), Strings{"M AA1"});
}

// Phones must lead back to the pinyin they came from. In the first table M and N both give M, so
// the phones of na3 could equally spell ma3. The second and third lack a row for N or A, and in
// the fourth A and O share AA.
TEST_F(Dictionary, AReadingThatItsPhonesDoNotSpellFailsTheBuildBeforeAnyFile) {
    const std::string list = "妈\tma1\n哪\tna3\n";
    for (const char* table : {"M M\nN M\nA AA\n", "M M\nA AA\n", "M M\nN N\n", "M M\nN N\nA AA\nO AA\n"}) {
        const LogCapture log;
        EXPECT_FALSE(BuildChinese(list, table)) << table;
        EXPECT_TRUE(log.Contains("verify Ph2py fail")) << table;
    }
    // Three characters with a single syllable fail as well.
    EXPECT_FALSE(BuildChinese("abc\tma1\n"));
    EXPECT_THAT(ListDir(mOut.Path()), IsEmpty());

    // One initial may have two rows. The first is used, so ma1 gives M AA1 and not B AA1.
    ASSERT_TRUE(BuildChinese(list, "M M\nM B\nN N\nA AA\n"));
    EXPECT_EQ(mReader.TrieChnWordPhSearch("妈"), Strings{"M AA1"});
}

TEST_F(Dictionary, ADamagedHeapMakesWordsAbsent) {
    // By byte order the heap holds 一一, 三, 二. The two readings of 一一 make its record long enough
    // for the damaged text below to fit in its place.
    ASSERT_TRUE(BuildChinese("一一\tyi1 yi1\n一一\tyi1 yi1\n三\tsan1\n二\ter4\n"));
    mReader.TrieChnClose();
    // The first record lacks a field, the second has no end, and the third starts beyond the file.
    const std::string built = ReadFile(mOut / "chn_heap");
    std::string heap = "a\tA\tb\tB\tc\tC\td\t"s;
    // The resize pads with zero bytes up to the old start of san1, so the offsets in the trie
    // still point at the same places. The zeros also end the first record, whose second reading
    // has no phones for "d" and is left out.
    heap.resize(built.find("san1"));
    WriteFile(mOut / "chn_heap", heap + "san1\t");
    ASSERT_TRUE(OpenChinese());
    EXPECT_EQ(mReader.TrieChnWordsPySearch("一一"), (Readings{{"a", "b"}}));
    for (const char* word : {"三", "二"}) {
        EXPECT_FALSE(mReader.TrieChnWordsExist(word));
        EXPECT_THAT(mReader.TrieChnWordPySearch(word), IsEmpty());
    }
    // The failure names the offset that the trie gave.
    EXPECT_TRUE(mLog.Contains("chn word py Search failed: " + std::to_string(built.find("er4"))));
    EXPECT_THAT(mReader.TrieChnWordPhSearch("四"), IsEmpty());
    // For an unknown word the logged offset is the trie's own answer, -1.
    EXPECT_TRUE(mLog.Contains("chn word ph Search failed: -1"));
}

TEST_F(Dictionary, ACharacterIsLookedUpAsFarAsItsFirstZeroByte) {
    ASSERT_TRUE(BuildChinese("行\txing2\n行\thang2\n"));
    EXPECT_EQ(mReader.TrieChnWordPySearch("行\0x"s), (Strings{"xing2", "hang2"}));
    EXPECT_EQ(mReader.TrieChnWordPhSearch("行\0x"s), (Strings{"X IY2 NG2", "HH AA2 NG2"}));
    // Words are looked up whole.
    EXPECT_FALSE(mReader.TrieChnWordsExist("行\0x"s));
    EXPECT_THAT(mReader.TrieChnWordsPySearch("行\0x"s), IsEmpty());
}

TEST_F(Dictionary, OnlyAnOpenDictionaryAnswers) {
    ASSERT_TRUE(BuildChinese("妈\tma1\n"));
    ASSERT_TRUE(BuildEnglish("cat\tK AE1 T\n"));
    // An empty path or a file that is no trie is refused while the open dictionary stays in use.
    // The heap file serves as the bad trie.
    EXPECT_FALSE(mReader.TrieChnOpen(mOut / "chn-darts.dic", ""));
    EXPECT_FALSE(mReader.TrieChnOpen(mOut / "chn_heap", mOut / "chn_heap"));
    EXPECT_TRUE(mReader.TrieChnWordsExist("妈"));

    // Here the trie is good but the heap is missing, and this failure leaves no Chinese dictionary
    // open. The English one is unaffected.
    EXPECT_FALSE(mReader.TrieChnOpen(mOut / "chn-darts.dic", mOut / "missing"));
    EXPECT_FALSE(mReader.TrieChnWordsExist("妈"));
    EXPECT_THAT(mReader.TrieChnWordPySearch("妈"), IsEmpty());
    EXPECT_THAT(mReader.TrieChnWordPhSearch("妈"), IsEmpty());
    EXPECT_THAT(mReader.TrieChnWordsPySearch("妈"), IsEmpty());
    EXPECT_THAT(mReader.TrieChnWordsPhSearch("妈"), IsEmpty());

    EXPECT_TRUE(mReader.TrieEngWordExist(u"cat"));
    EXPECT_TRUE(mReader.TrieEngClose() && mReader.TrieEngClose());
    EXPECT_FALSE(mReader.TrieEngWordExist(u"cat"));
    EXPECT_THAT(mReader.TrieEngWordPhSearch(u"cat"), IsEmpty());
}

TEST_F(Dictionary, EnglishPhonesAreReplacedAndLoneStressedVowelsDropped) {
    ASSERT_TRUE(
        BuildEnglish("with\tV IH DH\na\tAH0\n oh\tOW \r\nOh\tOY1\nwith\tOY  TH ZH IH1 VV\nthree\tB\tC\nalone\n"));
    // "Oh" and "oh" are different words, and the capital sorts first. Replacement looks at whole
    // phones: OY becomes UW AO, while OY1 and IH1 with their digits stay, as does the unknown VV.
    // The lines for "a", "three" and "alone" give no record.
    EXPECT_EQ(ReadFile(mOut / "eng_heap"), "OY1\t\0OW\t\0W IY S IY\tUW AO S X IH1 VV\t\0"s);
    EXPECT_EQ(mReader.TrieEngWordPhSearch(u"with"), (Strings{"W IY S IY", "UW AO S X IH1 VV"}));
    EXPECT_FALSE(mReader.TrieEngWordExist("a"));
}

TEST_F(Dictionary, AnOverlongEnglishListIsUsedUpToItsLimit) {
    ASSERT_TRUE(BuildEnglish(std::string(9999, '\n') + "in\tIY N\nout\tAW T\n"));
    EXPECT_TRUE(mReader.TrieEngWordExist("in"));
    EXPECT_FALSE(mReader.TrieEngWordExist("out"));
    EXPECT_TRUE(mLog.Contains("Read Eng G2p Dict, line num invalid"));
}

TEST_F(Dictionary, AnOlderTrieDoesNotVouchForAFailedEnglishBuild) {
    ASSERT_TRUE(BuildEnglish("cat\tK AE T\n"));
    // DArrayTrie refuses a key with a null byte, but the trie file of the first build is still in
    // mOut. The build must fail all the same.
    EXPECT_FALSE(BuildEnglish("cat\tK AE T\ndo\0g\tD AO G\n"s));
    EXPECT_FALSE(mLog.Contains("offset error"));
    EXPECT_FALSE(BuildEnglish("a\tAH0\n"));
    EXPECT_TRUE(mLog.Contains("buildEngG2pDict,fileSize err,0"));
}

TEST_F(Dictionary, AnEnglishHeapIsReadBackWhole) {
    EXPECT_FALSE(EngDictMaker::ReadHeap(mOut / "missing").bytes);
    EXPECT_THAT(mLog.Lines(), IsEmpty());  // as when it cannot be written, opening fails without a line of its own

    WriteFile(mOut / "empty", "");
    EXPECT_FALSE(EngDictMaker::ReadHeap(mOut / "empty").bytes);
    EXPECT_TRUE(mLog.Contains("buildEngG2pDict,fileSize err,0"));
    WriteFile(mOut / "heap", "OW\t\0"s);
    const EngDictMaker::HeapBytes heap = EngDictMaker::ReadHeap(mOut / "heap");
    ASSERT_TRUE(heap.bytes);
    // The size counts the closing zero byte, so it is 4 here.
    EXPECT_EQ(std::string(heap.bytes.get(), heap.size), "OW\t\0"s);
}

TEST_F(Dictionary, AnEnglishHeapTooLargeToHoldIsNotRead) {
    { std::ofstream(mOut / "large").put('\0'); }
    // One element above the limit is the smallest size that must be refused. The cast comes before
    // the addition so that the sum cannot overflow a narrower type.
    std::filesystem::resize_file(mOut / "large", static_cast<uintmax_t>(kMaxArrayElements) + 1);  // no disk space
    EXPECT_FALSE(EngDictMaker::ReadHeap(mOut / "large").bytes);
    EXPECT_TRUE(mLog.Contains("Make shared array size is error"));
}

TEST_F(Dictionary, AFileThatCannotBeWrittenFailsTheBuild) {
    for (const std::string name : {"chn_heap", "chn-darts.dic", "eng_heap", "eng-darts.dic"}) {
        const TempDir out;
        const LogCapture log;
        // A directory with the name of an output file keeps that file from being opened for
        // writing. Only the builder that owns the name may fail.
        std::filesystem::create_directory(out / name);
        const bool chinese = ChnDictMaker().BuildG2pDict(DataPath("lexicon/chinese_g2p.txt"),
                                                         DataPath("lexicon/pinyin2cmu"), out.Path());
        const bool english = EngDictMaker().BuildEngG2pDict(DataPath("lexicon/english_g2p.txt"), out.Path());
        EXPECT_EQ(chinese, name[0] != 'c') << name;
        EXPECT_EQ(english, name[0] != 'e') << name;
        EXPECT_EQ(log.Contains("open file fail,return"), name == "chn_heap") << name;
    }
}

// The built-in reading is added when the solo list consists of exactly that phrase. Any other solo
// list is left out altogether. The Chinese output has no newline at its end, the English one has.
TEST(WordLists, OnlyTheFallbackSoloWordGetsTheBuiltInReading) {
    const auto written = [](const Strings& soloWords) {
        std::ostringstream out;
        ChnDictMaker::WriteChnG2pDict(out, {"a", "b"}, soloWords, {"c", "d"});
        return out.str();
    };
    EXPECT_EQ(written({"你跟进口龙"}), "a\nb\n你跟进口龙\tni3 gen1 jin4 kou3 long2\nc\nd");
    EXPECT_EQ(written({"你好"}), "a\nb\nc\nd");
    EXPECT_EQ(written({"你跟进口龙", "你好"}), "a\nb\nc\nd");

    std::ostringstream english;
    EngDictMaker::WriteEngG2pDict(english, {"a"}, {"b", "c"});
    EXPECT_EQ(english.str(), "a\nb\nc\n");
}

// Case, the spellings VE and UE, and the tones 0 and 5 make no difference. NG2 is not even equal
// to itself, so identical input does not guarantee true.
TEST(Pinyin, ComparesBySound) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"lve4", "LUE4", true},
        {"JIN1", "JVN1", true},
        {"XIE2", "XUE2", true},
        {"MA0", "MA5", true},
        {"ANG12", "ANG1", true},
        {"MA6", "MO", true},
        {"", "", true},
        {"NG2", "NG2", false},
        {"ZHANG1", "ZHANG2", false},
        {"ZHANG1", "ZANG1", false},
        {"MA1 MA1", "MA1", false},
        {"JIN1", "JIE1", false},
    };
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(ComparePy(a, b), same) << a << " and " << b;
    }
    EXPECT_TRUE(VowelToneCmp({"VE", 4}, {"VE", 4}, /*strict=*/true));
    // The strict form takes the letters as they are, although lve4 and LUE4 count as equal above.
    EXPECT_FALSE(VowelToneCmp({"VE", 4}, {"UE", 4}, /*strict=*/true));
}

TEST(TrieUtils, SplitsMixedWidthTextIntoCharacters) {
    EXPECT_EQ(TrieUtils::SplitWordsToWord(u"a中é文"), (std::vector<std::u16string>{u"a", u"中", u"é", u"文"}));
    EXPECT_THAT(TrieUtils::SplitWordsToWord(u""), IsEmpty());
    // One bad code unit empties the whole result, including the valid character before it.
    EXPECT_THAT(TrieUtils::SplitWordsToWord(u"a\xD800"), IsEmpty());
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
