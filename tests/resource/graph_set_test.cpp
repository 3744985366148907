/*
 * Checks how a graph set is read from disk: first the text reader that cuts off a version record,
 * then ReadGraphSet over the graph, word table, config, word-to-phone index and address map. The
 * fixture copies a sample set into a temporary folder, and a test overwrites or damages single
 * files there before it reads, so that the rest of the set stays as it was. Success is checked on
 * the returned set, and failure by a missing value together with a logged message. A LogCapture
 * has to exist before the read whose messages it is to hold.
 */
#include "resource/graph_set.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "resource/read_fst_util.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::Pair;
namespace fs = std::filesystem;

std::string Repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

TEST(ReadFstUtil, GivesTheTextWithoutItsVersionRecord) {
    // A line with a single field, such as "alone", empties the whole result of a checked text, as
    // the sixth case shows. Here it stands behind 2048 characters or 50001 lines, so getting the
    // text back proves that it was not checked.
    const std::string longLine = std::string(2048, 'x') + "\nalone\n";
    const std::string manyLines = Repeat("a 1\n", 50001) + "alone\n";
    const std::pair<std::string, std::string> cases[] = {
        {"a 1\nb\t2\n<Version> 1\n", "a 1\nb\t2\n"},
        {"a 1\n\n \t\n<Version>v1", "a 1\n\n \t\n"},
        {"a 1\n<Version>of three fields<Version>twice", "a 1\n"},
        {"a 1\nb 2", "a 1\nb 2"},
        {"<Version>v1", ""},
        {"a 1\nalone\n<Version>v1", ""},
        {"a 1 2\n", ""},
        // Beyond the limits nothing is checked, but the record is still cut.
        {longLine + "<Version>v1", longLine},
        {manyLines + "<Version>v1", manyLines},
    };
    const TempDir dir;
    const LogCapture log;
    for (const auto& [text, expected] : cases) {
        WriteFile(dir / "words.txt", text);
        // Comparing inside EXPECT_TRUE keeps a failure message to 60 characters, where EXPECT_EQ
        // would print texts of some 50000 lines.
        EXPECT_TRUE(ReadFstUtil::ReadFstString(dir / "words.txt") == expected) << text.substr(0, 60);
    }
    EXPECT_EQ(log.Count("file error line is 2"), 1u);
    EXPECT_EQ(log.Count("file lines is too big"), 1u);
}

class GraphSetTest : public testing::Test {
protected:
    GraphSetTest() { Restore(); }

    // The old folder goes first because fs::copy without options fails on files that exist, and
    // because a test may have put a folder where a file belongs.
    void Restore() {
        fs::remove_all(mDir / "set");
        fs::copy(TestDataPath("sample/graphs/wakeup"), mDir / "set");
    }

    // Has to stay before mPaths, whose initialiser builds its paths from it.
    TempDir mDir;
    const FstPaths mPaths{mDir / "set/HCLG.fst", mDir / "set/words.txt", mDir / "set/words.cfg", mDir / "set/w2p.idx",
                          mDir / "set/addr_map.txt"};
};

TEST_F(GraphSetTest, TheSceneChoosesTheKeysOfTheTargetRange) {
    WriteFile(mPaths.cfgPath, "start_id=5\nnum_words=3=9\ntgt_words_start_id=7\nnum_tgt_words=2\n");
    // Scenes 401 and 7 take start_id and num_words, scene 1 takes tgt_words_start_id and
    // num_tgt_words. Of num_words=3=9 only the 3 counts, as the second '=' ends the value.
    for (const auto& [scene, start, size] : {std::tuple(401, 5, 3), {7, 5, 3}, {1, 7, 2}}) {
        const LogCapture log;
        const GraphSet set = ReadGraphSet(mPaths, scene).value();
        EXPECT_EQ(set.mVocabStartId, start);
        EXPECT_EQ(set.mVocabSize, size);
        EXPECT_EQ(log.Count("config item is undefined"), 2u);
    }
}

TEST_F(GraphSetTest, ListsAreAppendedAndWhatIsNoNumberIsSkipped) {
    // A repeated key adds to its list, so tgt_words_id ends as 3, 4, 5, 6, and the line without
    // '=' is passed over. In the consonant list the empty field, the x and the number too large
    // for an int give nothing, while 2b counts as 2.
    WriteFile(mPaths.cfgPath,
              "tgt_words_id=3,4, 5,\nno value\ntgt_words_id=6\nconsonant_id=1,,x,99999999999,2b\r\nsil_id=\n"
              "sil_id=1:2:3<Version>v1");
    const GraphSet set = ReadGraphSet(mPaths, 401).value();
    EXPECT_THAT(set.mTgtWordIds, ElementsAre(3, 4, 5, 6));
    EXPECT_THAT(set.mConsonantIds, ElementsAre(1, 2));
    EXPECT_THAT(set.mSilIds, ElementsAre(1, 2, 3));
    EXPECT_THAT(set.mSilIdText, testing::StartsWith("1:2:3"));
}

TEST_F(GraphSetTest, TheAddressMapKeepsTheFirstEntryAndMayBeMissing) {
    // The lone field is skipped and the second "a" does not replace the first. Leading and doubled
    // tabs fall away, so the last line gives b and its first value, and the third field is
    // ignored.
    WriteFile(mPaths.addrMapPath, "a\t甲\nalone\na\t乙\n\tb\t\t丙\textra\n");
    EXPECT_THAT(ReadGraphSet(mPaths, 401).value().mAddrMap, ElementsAre(Pair("a", "甲"), Pair("b", "丙")));
    // Of the set's files only this one may be missing. A folder in its place still fails the read,
    // as the last damage in the table below shows.
    fs::remove(mPaths.addrMapPath);
    EXPECT_THAT(ReadGraphSet(mPaths, 401).value().mAddrMap, testing::IsEmpty());
}

TEST_F(GraphSetTest, LinesBeyondTheLimitAreNotRead) {
    WriteFile(mPaths.cfgPath, Repeat("\n", 49999) + "tgt_words_id=1\ntgt_words_id=2\n");
    WriteFile(mPaths.addrMapPath, Repeat("\n", 49999) + "a\t1\nb\t2\n");
    const GraphSet set = ReadGraphSet(mPaths, 401).value();
    EXPECT_THAT(set.mTgtWordIds, ElementsAre(1));
    EXPECT_THAT(set.mAddrMap, ElementsAre(Pair("a", "1")));
}

TEST_F(GraphSetTest, AMissingOrDamagedFileFailsTheRead) {
    using Damage = std::function<void(const std::string&)>;
    const Damage remove = [](const std::string& path) { fs::remove(path); };
    // fs::remove gives true only if it deleted something, so the folder is made only in place of a
    // file that was there.
    const Damage makeFolder = [](const std::string& path) { fs::remove(path) && fs::create_directory(path); };
    const auto replace = [](const char* text) { return [text](const std::string& path) { WriteFile(path, text); }; };
    // This shortens only files of more than 1000 bytes; resize_file would fill a smaller one up
    // with zeros.
    const Damage cutShort = [](const std::string& path) { fs::resize_file(path, 1000); };

    // The word table is refused as a whole for one line without an id, for an id that is no number
    // and for having no lines. The index gives the same message whether it is missing or cut.
    const std::tuple<std::string, Damage, const char*> cases[] = {
        {mPaths.hclgPath, remove, "fst file not exist"},
        {mPaths.hclgPath, cutShort, "ReadFstKaldi ERROR 80"},
        {mPaths.wordsPath, remove, "vocab file not exist"},
        {mPaths.wordsPath, replace("<eps> 0\nalone\n"), "read symbol table from file failed"},
        {mPaths.wordsPath, replace("<eps> zero\n"), "read symbol table from file failed"},
        {mPaths.wordsPath, replace(""), "read symbol table from file failed"},
        {mPaths.cfgPath, remove, "vocab config file not exist"},
        {mPaths.cfgPath, makeFolder, "cannot read vocab config file"},
        {mPaths.w2pPath, remove, "mWord2Phone init failed"},
        {mPaths.w2pPath, cutShort, "mWord2Phone init failed"},
        {mPaths.addrMapPath, makeFolder, "addr map file not exist"},
    };
    for (const auto& [path, damage, message] : cases) {
        // Undoes the damage of the case before, so that a read fails for one cause only.
        Restore();
        damage(path);
        const LogCapture log;
        EXPECT_FALSE(ReadGraphSet(mPaths, 401).has_value()) << message;
        EXPECT_TRUE(log.Contains(message)) << message;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
