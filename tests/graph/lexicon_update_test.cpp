// How an update finds its inputs, fails, and replaces the old graph set.

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "dodaz_asr/scene.h"
#include "graph/file_commit.h"
#include "graph/lexicon.h"
#include "support/graph_resources.h"
#include "support/scoped_env.h"
#include "utils/resource_key.h"
#include "utils/scope_guard.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Speech::Asr {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::EndsWith;
using Testing::ListDir;
using Testing::ReadFile;
using Testing::WriteFile;
using Files = std::map<std::string, std::string>;

// Rule <a> is declared as a slot, so an update text with a lexicon entry for "<a>" replaces both
// of its phrases. After kOtherWords the address map holds 播放音乐 alone.
constexpr char kGrammar[] = "!slot <a>;\n!start <main>;\n<main>:<a>;\n<a>:接听电话|挂断电话;\n";
constexpr char kOtherWords[] = R"({"lexicon": {"<a>": ["播放音乐"]}})";
// The record without the newline that comes before it in a file. Code that cuts a record off with
// rfind has to take away that one extra byte itself.
constexpr char kVersion[] = "<Version>sample-mandarin-1.0";

// Maps names to whole contents, so comparing two results with == catches a file that was added,
// lost or changed. Subfolders are skipped and not entered.
Files FilesIn(const std::string& folder) {
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename()] = ReadFile(entry.path());
        }
    }
    return files;
}

class LexiconUpdate : public testing::Test {
protected:
    int Update(LexiconInfo info) { return mLexicon.Update(info); }

    // Builds a first set, then expects `update` to fail and to leave that set alone.
    void ExpectOldSetSurvives(const std::function<int(LexiconInfo&)>& update) {
        // An ASSERT leaves just this helper, not the test that called it, so a loop over cases
        // goes on to its next case.
        ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar)), kSuccess);
        const Files old = FilesIn(mResources.GrammarOutDir());
        // The second request asks for other words. With the same words, a set that was wrongly
        // replaced could look just like the old one.
        LexiconInfo info = mResources.GrammarRequest(kGrammar, kOtherWords);
        // The callback gets its own copy of the request and may change it freely. Files it changes
        // are shared with later calls, so it has to put them back before it returns.
        EXPECT_EQ(update(info), kErrorGeneral);
        EXPECT_TRUE(FilesIn(mResources.GrammarOutDir()) == old);
    }

    std::string Dict(const std::string& name) const { return mResources.DictDir() + name; }

    // Members are built in this order and destroyed in reverse, so the key is in the environment
    // before the resources and the lexicon exist and until both are gone.
    Testing::ScopedEnv mKey{Utils::kResourceKeyVariable, Testing::kTestResourceKey};
    Testing::GraphResources mResources;
    Lexicon mLexicon{LexiconType::kFstMake};
};

TEST(Lexicon, HasNoLargeVocabularyBuilder) {
    Lexicon lexicon(LexiconType::kLargeVocabulary);
    LexiconInfo info;
    // Init succeeds even without a builder; the lack shows in the later calls, as kErrorGeneral
    // from Update but -1 from CheckPhrase. Cancel has to cope with it too.
    EXPECT_EQ(lexicon.Init(), kSuccess);
    EXPECT_EQ(lexicon.Update(info), kErrorGeneral);
    EXPECT_EQ(lexicon.CheckPhrase(info), -1);
    lexicon.Cancel();
}

TEST_F(LexiconUpdate, LeavesFiveFilesOfWhichFourCarryTheModelsVersion) {
    const std::string out = mResources.GrammarOutDir();
    // A stale file under tmp must neither block the next update nor turn up in the finished set.
    WriteFile(out + "tmp/words.cfg", "left by a killed build");
    mLexicon.Cancel();  // Nothing runs, so it does nothing.
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar)), kSuccess);
    // The second update meets a complete set and has to replace it, so the address map below must
    // list the new phrase alone.
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, kOtherWords)), kSuccess);

    EXPECT_THAT(ListDir(out), ElementsAre("HCLG.fst", "addr_map.txt", "w2p.idx", "words.cfg", "words.txt"));
    for (const char* name : {"HCLG.fst", "w2p.idx", "words.cfg", "words.txt"}) {
        EXPECT_THAT(ReadFile(out + name), EndsWith(std::string("\n") + kVersion)) << name;
    }
    EXPECT_THAT(ReadFile(out + "addr_map.txt"), "播放音乐\t播放音乐\t<a>\n");
}

TEST_F(LexiconUpdate, NeedsNeitherAConfigurationNorAVersionRecord) {
    LexiconInfo info = mResources.GrammarRequest(kGrammar, "{}");
    fs::remove(info.mResPath + "/fst/incomingcall/config.json");
    const std::string model = ReadFile(info.modelPath);
    // The copy ends just before the model's version record. With no record to pass on, words.txt
    // has to end at its last symbol row.
    info.modelPath = Dict("bare.mdl");
    WriteFile(info.modelPath, model.substr(0, model.rfind(kVersion)));
    ASSERT_EQ(Update(info), kSuccess);
    EXPECT_THAT(ReadFile(mResources.GrammarOutDir() + "words.txt"), EndsWith("</s>\t6\n"));
}

TEST_F(LexiconUpdate, ABadRequestLeavesTheOldSet) {
    std::string tooMany = R"({"lexicon": {"<a>": [1)";
    // One entry is there already and the loop adds 99999, which makes 100000.
    for (int i = 1; i < 100000; ++i) {
        tooMany += ",1";
    }
    // The first text is cut short. The others parse but carry a list at the top, a number or list
    // where a table belongs, an object or a nested list instead of words, an empty list and, last,
    // 100000 entries.
    for (const std::string text :
         {R"({"lexicon": )", "[1]", R"({"lexicon": [1]})", R"({"lexicon_attr": 1})", R"({"lexicon": {"<a>": {}}})",
          R"({"lexicon": {"<a>": [["一"]]}})", R"({"lexicon": {"<a>": []}})", (tooMany += "]}}").c_str()}) {
        // The longest text has about 200000 bytes, so the trace shows just its beginning.
        SCOPED_TRACE(text.substr(0, 40));
        ExpectOldSetSurvives([&](LexiconInfo& info) {
            info.mUpdateText = text;
            return Update(info);
        });
    }
}

TEST_F(LexiconUpdate, ADamagedInputLeavesTheOldSet) {
    const std::string tree = ReadFile(Dict("tree"));
    const std::string phones = ReadFile(Dict("phones.txt"));
    // Each case pairs a file with the bytes that take its place. In the second phone table B_B
    // moves to the front with id 9999, and its old place up to B_E is cut out. The grammar in the
    // last case reaches <a> through a further rule instead of directly from <main>.
    const std::pair<std::string, std::string> cases[] = {
        {Dict("tree"), tree.substr(0, tree.size() / 2)},
        {Dict("tree"), ""},
        {Dict("phones.txt"), phones.substr(0, 100)},
        {Dict("phones.txt"), "B_B 9999\n" + phones.substr(0, phones.find("B_B ")) + phones.substr(phones.find("B_E "))},
        {Dict("chn-darts.dic"), "?"},
        {Dict("../fst/incomingcall/config.bnf"), "!slot <a>;\n!start <main>;\n<main>:<rule>;\n<rule>:<a>;\n"},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.first);
        // The damage has to happen inside the callback, because the helper first builds a good set
        // from the same files.
        ExpectOldSetSurvives([&](LexiconInfo& info) {
            const std::string sound = ReadFile(damage.first);
            WriteFile(damage.first, damage.second);
            const int result = Update(info);
            WriteFile(damage.first, sound);
            return result;
        });
    }
    ExpectOldSetSurvives([&](LexiconInfo& info) {
        // The tree is a sound file of the wrong kind. Only the request changes, so there is
        // nothing to put back.
        info.modelPath = Dict("tree");
        return Update(info);
    });
}

TEST_F(LexiconUpdate, ABlockedTargetLeavesTheOldSet) {
    const std::string out = mResources.GrammarOutDir();
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar)), kSuccess);
    fs::remove(out + "w2p.idx");
    // This makes w2p.idx a folder, and a regular file cannot be renamed onto a folder. FilesIn
    // skips it, so the comparison covers the other four files.
    WriteFile(out + "w2p.idx/in the way", "");
    const Files old = FilesIn(out);
    EXPECT_EQ(Update(mResources.GrammarRequest(kGrammar, kOtherWords)), kErrorGeneral);
    EXPECT_TRUE(FilesIn(out) == old);
}

TEST(CommitFiles, TakesBackTheRenamesBeforeOneThatFails) {
    const Testing::TempDir dir;
    // Each file contains its own relative path, so its content later tells where it came from.
    for (const char* name : {"new/a", "new/b", "new/c", "set/a"}) {
        WriteFile(dir / name, name);
    }
    EXPECT_FALSE(CommitFiles(
        {{dir / "new/a", dir / "set/a"}, {dir / "new/b", dir / "set/b"}, {dir / "new/c", dir / "missing/c"}}));
    // The third rename fails because the folder "missing" does not exist. Undoing the first brings
    // back the old set/a, while set/b had no predecessor and must vanish.
    EXPECT_EQ(FilesIn(dir / "set"), (Files{{"a", "set/a"}}));
}

TEST_F(LexiconUpdate, AFullDiskLeavesTheOldSet) {
    // Built from the same words as the failing request, so the measured graph is as large as the
    // one that will not fit.
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, kOtherWords)), kSuccess);
    const rlim_t graphBytes = fs::file_size(mResources.GrammarOutDir() + "HCLG.fst");
    // No room for the word table, for the graph, and for the last byte of the graph's version record.
    for (const rlim_t room : {rlim_t{10}, graphBytes / 2, graphBytes - 1}) {
        ExpectOldSetSurvives([&](LexiconInfo& info) {
            rlimit usual{};
            getrlimit(RLIMIT_FSIZE, &usual);
            // Only the soft limit drops. The hard limit stays, since a process without privileges
            // could not raise it again.
            const rlimit small{room, usual.rlim_max};
            // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it
            // lets that write fail with an error that the update can report.
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            const int result = Update(info);
            setrlimit(RLIMIT_FSIZE, &usual);
            std::signal(SIGXFSZ, handler);
            return result;
        });
    }
}

TEST_F(LexiconUpdate, ACancelLeavesTheOldSetAndSparesTheNextUpdate) {
    ExpectOldSetSurvives([&](LexiconInfo& info) {
        // The build waits at this pipe, after it has its handle, until the cancel is through.
        const std::string pipe = Dict("phones.txt");
        const std::string phones = ReadFile(pipe);
        fs::remove(pipe);
        EXPECT_EQ(mkfifo(pipe.c_str(), S_IRWXU), 0);
        std::thread canceller([&] {
            // Opening a pipe for writing blocks until a reader opens it, so Cancel cannot run
            // before the update has reached the phone table.
            std::ofstream writer(pipe);
            mLexicon.Cancel();
            // The reader still gets the complete table, so the failure comes from the cancel and
            // not from a damaged input.
            writer << phones;
        });
        const int result = Update(info);
        canceller.join();
        fs::remove(pipe);
        WriteFile(pipe, phones);
        return result;
    });
    // The cancel applied to the update that was running. If it lingered, this one would fail as
    // well.
    EXPECT_EQ(Update(mResources.GrammarRequest(kGrammar, kOtherWords)), kSuccess);
}

TEST_F(LexiconUpdate, ARefusedEnrolmentLeavesTheOldSet) {
    ASSERT_EQ(Update(mResources.EnrollRequest({"你好小明"})), kSuccess);
    const Files old = FilesIn(mResources.LexiconDir());
    // Each entry spoils one aspect of a request. The two unencrypted flags declare plain files to
    // be encrypted, and the last two entries try scene 408 with the request's own update index and
    // with 13.
    const std::function<void(LexiconInfo&)> faults[] = {
        [](LexiconInfo& info) {
            info.mEnrollWords = {"qqqqqq", "!"};
        },
        [](LexiconInfo& info) { info.mEnrollWords = {}; },
        [](LexiconInfo& info) { info.cmdFileName = "missing"; },
        [](LexiconInfo& info) { info.unencryptedCmd = false; },
        [](LexiconInfo& info) { info.unencryptedTree = false; },
        [](LexiconInfo& info) { info.contextWidth = 2; },
        [](LexiconInfo& info) { info.mScene = 408; },
        [](LexiconInfo& info) { std::tie(info.mScene, info.mUpdateIndex) = std::pair(408, 13); },
    };
    for (const auto& fault : faults) {
        LexiconInfo info = mResources.EnrollRequest({"小棠小棠"}, "北京\tCMD\n");
        fault(info);
        // The entries have no names, so the message gives the index. The subtraction works because
        // the loop variable is a reference into the array.
        EXPECT_EQ(Update(info), kErrorGeneral) << "fault " << &fault - faults;
        EXPECT_TRUE(FilesIn(mResources.LexiconDir()) == old);
    }
}

TEST_F(LexiconUpdate, LaterScenesChooseTheirFilesByUpdateIndex) {
    LexiconInfo info = mResources.EnrollRequest({"你好小明"});
    // The folder is new, so the file found there can only come from this update.
    info.mLexiconPath += "new/";
    info.mScene = 409;
    info.mUpdateIndex = 1;
    ASSERT_EQ(Update(info), kSuccess);
    EXPECT_THAT(ListDir(info.mLexiconPath), testing::Contains("boundary_wakeup.fst"));
}

TEST_F(LexiconUpdate, EncryptedInputsGiveTheSameSet) {
    LexiconInfo info = mResources.EnrollRequest({"你好小明"}, "北京\tCMD\n");
    ASSERT_EQ(Update(info), kSuccess);
    const Files expected = FilesIn(mResources.LexiconDir());
    const auto expectSameSet = [&](const char* what) {
        // Without this, a set left by the step before could pass for a new one. The steps build on
        // each other: request and input files keep their changes from one to the next.
        fs::remove_all(mResources.LexiconDir());
        ASSERT_EQ(Update(info), kSuccess) << what;
        EXPECT_TRUE(FilesIn(mResources.LexiconDir()) == expected) << what;
    };

    std::string tree = ReadFile(Dict("tree"));
    // The extra byte is the newline before the record.
    tree.resize(tree.rfind(kVersion) - 1);
    WriteFile(Dict("tree"), tree);
    expectSameSet("plain tree without a record");

    info.unencryptedTree = false;
    // The first pass stops at cipher text with no '<' in its last 1024 bytes, the second at one
    // that has some. Such a byte is there by chance and must not be taken for the start of a
    // version record.
    for (const bool endsWithBracket : {false, true}) {
        // What follows a tree is never read, so it can grow until the cipher text's tail is of the wanted kind.
        std::string cipher;
        do {
            WriteFile(Dict("tree"), tree += std::string(256, ' '));
            Testing::EncryptFile(Dict("tree"));
            cipher = ReadFile(Dict("tree"));
        } while ((cipher.find('<', cipher.size() - 1024) != std::string::npos) != endsWithBracket);
        expectSameSet("encrypted tree without a record");
    }
    // The record is appended in plain text, after the cipher text.
    WriteFile(Dict("tree"), ReadFile(Dict("tree")) + "\n" + kVersion);
    expectSameSet("encrypted tree with a record");

    info.unencryptedCmd = false;
    Testing::EncryptFile(Dict(info.cmdFileName));
    expectSameSet("encrypted instructions");
    EXPECT_EQ(fs::status(info.decryptRootPath + "/decryptfile").permissions(), fs::perms::owner_all);
    // The file no longer holds cipher text, so the set can match only if the update reads the copy
    // it decrypted before.
    WriteFile(Dict(info.cmdFileName), "not decrypted again");
    expectSameSet("the copy of the instructions");
}

TEST_F(LexiconUpdate, AnEnglishEnrolmentFindsPackedFilesAndTheSharedTree) {
    // SetConf is static, so its setting would reach the tests that follow. The guard resets it
    // even when an ASSERT leaves early.
    const Utils::ScopeGuard plainNamesAgain([] { Wakeup::WakeupConf::SetConf(false); });
    LexiconInfo info = mResources.EnrollRequest({"Hello phone"});
    info.languageType = kLanguageEnglish;
    info.usePackedNames = true;
    info.mResPath = Dict("../wakeup/english/");
    WriteFile(info.mResPath + info.cmdFileName, "");
    fs::rename(Dict("eng_heap"), info.mResPath + "kws2_domainDict_06.dat");
    fs::rename(Dict("eng-darts.dic"), info.mResPath + "kws2_domainDict_07.dat");
    // The English dictionaries moved to the language's own folder, but phones and tree stay in the
    // common one. Renaming leaves no plain name behind, so success proves that the packed names
    // were found.
    fs::rename(Dict("phones.txt"), Dict("kws2_domainDict_08.dat"));
    fs::rename(Dict("tree"), Dict("kws2_domainDict_10.dat"));
    ASSERT_EQ(Update(info), kSuccess);
    EXPECT_EQ(ReadFile(mResources.LexiconDir() + "wakeup_addr_map.txt"), "Hello^phone\tHello phone\n");
}

TEST_F(LexiconUpdate, CheckPhraseDropsWholeCharactersDownToEighteenPhones) {
    const std::string eighteen = "小棠小棠小棠";  // Three phones each.
    std::string endless;
    while (endless.size() < 100000) {
        endless += eighteen;
    }
    // Six characters make 18 phones, so one more digit is already too much, and "明12" loses all
    // three characters in turn. With letters in it a phrase stays whole, though the seventh 小
    // alone would bring it to 21.
    const std::pair<std::string, std::string> cases[] = {
        {eighteen, eighteen},
        {eighteen + "2", eighteen},
        {eighteen + "明12", eighteen},
        {endless, eighteen},
        {eighteen + "小abc", eighteen + "小abc"},  // Letters have no count.
        {"", ""},
    };
    for (const auto& [phrase, expected] : cases) {
        LexiconInfo info = mResources.EnrollRequest({});
        info.phrase = phrase;
        EXPECT_EQ(mLexicon.CheckPhrase(info), 0);
        EXPECT_EQ(info.phrase, expected);
    }
    // This request names no dictionaries. An empty phrase is not the reason for the -1, as the
    // case above with one returns 0.
    LexiconInfo nowhere;
    EXPECT_EQ(mLexicon.CheckPhrase(nowhere), -1);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
