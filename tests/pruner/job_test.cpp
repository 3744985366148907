// The life of a pruner and of its work folder, its word lists, and the jobs that must fail.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>

#include "job_fixture.h"
#include "support/graph_resources.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"

namespace DodazOreduz::Testing {
namespace {

namespace fs = std::filesystem;
using namespace Asr;
using namespace Speech::Utils;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Makes writes beyond `bytes` fail, as they do on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // The hard limit stays as it was, since a process without privileges could not raise it
        // again.
        const rlimit limit{bytes, mOld.rlim_max};
        // By default the signal would end the whole test process. Ignored, it lets the write
        // return an error. This comes before the limit is set, so that no write can meet the limit
        // with the default handler in place.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The reverse order holds here: the limit goes first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = SIG_DFL;
};

// Every file under the folder, by its path there.
std::map<std::string, std::string> ContentsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    // The iterator does not descend into linked folders. Keys are relative to the folder, so two
    // snapshots can be compared by name.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
        }
    }
    return files;
}

TEST_F(PrunerJob, NothingOfOneJobReachesTheNext) {
    mRequest.pruneType = kPruneKws1AndE2E;
    Set({kFeatureDtwTemplate});
    const std::string fresh = Run();

    const AcWrapperInfo request = mRequest;
    // The job in between differs in its JSON members, words and type. Anything of it that stayed
    // in the pruner or the work folder would change the third resource, which must match the first
    // byte for byte.
    Configure(R"("dtwparams": [1, 2, 3, 4], "e2elowthreshold": 9, "lpsaveactive": [1, 1])");
    mRequest.words = {"大中国"};
    mRequest.pinyins = {"大(da4)^中(zhong1)^国(guo2)"};
    mRequest.pruneType = kPruneNasAndE2E;
    EXPECT_NE(Run(), fresh);

    mRequest = request;
    Configure("");
    EXPECT_EQ(Run(), fresh);
}

TEST_F(PrunerJob, ABadRequestFailsAndTakesTheOldResourceAway) {
    const std::string text = ReadFile(mRequest.acousticModelPath);
    const auto model = [&](const std::string& bytes) {
        // The request is pointed at another file before the bytes are written, so the good model
        // survives and restoring the request is enough to undo the case. The closure copies the
        // bytes because it runs after the table is built.
        return [this, bytes] { WriteFile(mRequest.acousticModelPath = mDir / "other.mdl", bytes); };
    };
    // Each entry pairs a piece of the expected log with a change that spoils one thing. The models
    // are cut inside the transition model, then some 20000 bytes before the scales, then just
    // before the last closing bracket. The binary header needs an explicit length because it
    // begins with a null byte.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"resource invalid", [&] { mRequest.acousticModelPath += ".missing"; }},
        {"wakeup words is null", [&] { mRequest.words.clear(); }},
        {"pinyin or phone list is null", [&] { mRequest.pinyins.clear(); }},
        {"pinyin or phone list is null", [&] { mRequest.phoneIds.clear(); }},
        {"a pinyin holds a tab", [&] { mRequest.pinyins[0] += "\n中\tda4"; }},
        {"invalid pruen", [&] { mRequest.pruneType = kPruneUnset; }},
        {"invalid scene", [&] { mRequest.sceneIndex = 4; }},
        {"invalid scene", [&] { mRequest.sceneIndex = -1; }},
        {"ph_num(19) > MAX_PH_NUM", [&] { mRequest.phoneIds[0].resize(19, 30); }},
        {"is not in the graph", [&] { mRequest.pinyins = {"no syllables"}; }},
        {"is not in the graph", [&] { mRequest.words = {"hello"}; }},
        {"Input stream invalid", [&] { mRequest.acousticModelPath = mDir.Path(); }},
        {"get txt model failed", model(std::string("\0B<TransitionModel> ", 20))},
        {"make original fst failed", model(text.substr(0, 1000))},
        {"GetMdlResource failed", model(text.substr(0, text.find("<FixedScaleComponent>") - 20000))},
        {"GetMdlResource failed", model(text.substr(0, text.size() - 3))},
    };
    const AcWrapperInfo good = mRequest;
    for (const auto& [logged, spoil] : cases) {
        // An old resource is planted anew for each case, since Fails also demands that the job
        // took it away.
        WriteFile(Work("wakeup_dsp_config"), "of an earlier job");
        spoil();
        EXPECT_TRUE(Fails(logged)) << logged;
        mRequest = good;
    }
    // The longest list that is accepted has 18 phones. With the word's id in front, the target has
    // 19 numbers.
    mRequest.phoneIds[0].resize(18, 30);
    EXPECT_EQ(RunAndParse(DspLayout::kNone).targets.at(0).size(), 1U + 18);
}

TEST_F(PrunerJob, AMissingResourceFileFailsEvenAfterAGoodJob) {
    // With this type the job reads the end-to-end model too, so its absence can be tested in the
    // same loop.
    mRequest.pruneType = kPruneKws1AndE2E;
    const std::map<std::string, const char*> cases = {
        {"/phones.txt", "read phone table failed"},
        {"/bg_words_list", "fail to open bg words file"},
        {"/g2p.txt", "open chn g2p dict or g2p file failed"},
        {"/pinyin2cmu", "pre purne make chn_dict failed"},
        {"/tree", "set tree model failed"},
        {"/wakeup_config", "open configure file failed"},
        {"/kws1_domainDict_27.dat", "GetMdlResource failed"},
        {"/../kws1_acousticsModel_03.pb", "open e2e model failed"},
    };
    // One job succeeds first, so that a copy kept from it would wrongly let a later job pass
    // without the file.
    Run();
    for (const auto& [name, logged] : cases) {
        fs::rename(mRequest.resPath + name, mDir / "away");
        EXPECT_TRUE(Fails(logged)) << name;
        // The file returns before the next case, so each failure has a single cause.
        fs::rename(mDir / "away", mRequest.resPath + name);
    }
}

TEST_F(PrunerJob, AResourceThatCannotBeWrittenIsAFailure) {
    // A folder that is not empty takes the resource's name, and no file can be renamed over it.
    // Fails is of no use here, as it would take the folder for a resource left behind.
    fs::create_directories(Work("wakeup_dsp_config/in the way"));
    for (const int type : {kPruneKws1, kPruneE2E}) {
        mRequest.pruneType = type;
        EXPECT_FALSE(mPruner.Prune(mRequest));
    }
    EXPECT_THAT(ListDir(mRequest.workPath), Not(testing::Contains(testing::EndsWith(".tmp"))));
}

TEST_F(PrunerJob, AFullDiskLeavesNoHalfWrittenFile) {
    // An unlimited run gives the sizes to aim at and the full contents to compare with.
    const size_t resourceBytes = Run().size();
    const auto whole = ContentsOf(mRequest.workPath);
    size_t largest = 0;
    for (const auto& [name, bytes] : whole) {
        largest = std::max(largest, bytes.size());
    }
    // Room for none of the files, for some, and for all but the largest.
    for (const size_t room : {size_t{10}, resourceBytes - 1, largest / 2, largest - 1}) {
        bool pruned = true;
        {
            // The limit holds for the whole process, so it ends with this block, before the checks
            // read files or print anything.
            const FileSizeLimit limit(room);
            pruned = mPruner.Prune(mRequest);
        }
        EXPECT_FALSE(pruned) << room;
        EXPECT_FALSE(fs::exists(Work("wakeup_dsp_config"))) << room;
        // A write cut by the limit leaves a file of exactly `room` bytes; nothing else stops at that size. Files that
        // a job writes twice may hold the first version, whole.
        for (const auto& [name, bytes] : ContentsOf(mRequest.workPath)) {
            // A name that the unlimited run did not leave, such as that of a temporary file, stops
            // the test.
            ASSERT_TRUE(whole.count(name)) << name << " at " << room;
            EXPECT_TRUE(bytes.size() != room || bytes == whole.at(name)) << name << " at " << room;
        }
    }
    // With the limit gone the same pruner works again, so the failures left nothing behind that
    // blocks it.
    EXPECT_EQ(Run().size(), resourceBytes);
}

TEST_F(PrunerJob, EnglishRequestsAreCheckedToo) {
    UseEnglish();
    const AcWrapperInfo good = mRequest;
    // Both ids lie outside the phone table, one below it and one above.
    for (const int32_t id : {-1, 497}) {
        mRequest.phoneIds[0][2] = id;
        EXPECT_TRUE(Fails("is not in the phone table"));
    }
    mRequest = good;
    // The command list has one word and its tag per line, separated by a tab. Written there, this
    // single word would read as two entries.
    mRequest.words = {"hey\tCMD\ndoor"};
    EXPECT_TRUE(Fails("holds a tab or a line feed"));
}

TEST_F(PrunerJob, TheAllModelJobRefusesABinaryModel) {
    mRequest.pruneType = kPruneAllModel;
    // A null byte and a B open a binary Kaldi file. The length is given because the text would
    // otherwise end at the null.
    WriteFile(mRequest.acousticModelPath, std::string("\0B", 2));
    EXPECT_TRUE(Fails("in text form"));
}

TEST_F(PrunerJob, SoloAndBackgroundWordsComeFromTheJsonOrElseFromTheFallbacks) {
    const auto wordsOf = [&](const std::string& graph) { return ReadFile(Work(graph + "/words.txt")); };
    Run();
    // The wake word is tagged as the target; the second word is the fallback used when no JSON
    // names a solo word. The punctuation of the request is gone.
    EXPECT_EQ(ReadFile(Work("cmd_list")), "你好小明\tCMD.TGT\n你跟进口龙\tCMD\n");
    // Ids run on from the command list into the background list, whose blank line takes none.
    EXPECT_THAT(wordsOf("unpruned_fst"), HasSubstr("你好小明\t1\n你跟进口龙\t2\n中国\t3\n大\t4\n"));

    Write("/dsp001.json", R"({"你好小明": {"solo_words": ["大国"], "solo_words_stand": ["中中"]}})");
    Write("/dsp002.json", R"({"你好小明": {"bg_words": ["国国"]}})");
    Run();
    // The word after the background word is already <UNK>, so the JSON's list replaces the one in
    // the file instead of adding to it. The pruned graph has no background words at all.
    EXPECT_THAT(wordsOf("unpruned_fst"), HasSubstr("你好小明\t1\n大国\t2\n国国\t3\n<UNK>"));
    EXPECT_THAT(wordsOf("pruned_fst"), HasSubstr("你好小明\t1\n大国\t2\n<UNK>"));

    // This switch selects the other set: the solo word comes from solo_words_stand, and background
    // words and pronunciations from the two proper_ files. The bg_words of the JSON then go
    // unused, so 天天 is third and not 国国.
    mRequest.wakeupType = true;
    Write("/proper_g2p.txt", "中\tzhong1\n天\ttian1\n");
    Write("/proper_bg_words_list", "天天");
    Run();
    EXPECT_THAT(wordsOf("unpruned_fst"), HasSubstr("你好小明\t1\n中中\t2\n天天\t3\n<UNK>"));

    mRequest.words = {"天天", "小明"};
    mRequest.pinyins = {"天(tian1)^天(tian1)", "小(xiao3)^明(ming2)"};
    mRequest.phoneIds = {{30, 31}, {40}};
    // Word ids follow the order of the request, so the first word's phones come after 1 and the
    // second's after 2.
    EXPECT_EQ(RunAndParse(DspLayout::kNone).targets, (std::vector<Numbers>{{1, 30, 31}, {2, 40}}));
    EXPECT_EQ(ReadFile(Work("cmd_list")), "天天\tCMD.TGT\n小明\tCMD.TGT\n") << "two characters get no solo word";
}

TEST_F(PrunerJob, CancelSticksUntilCreateButSparesTheEndToEndJob) {
    // No job is running, so the call does nothing but leave its mark for later ones.
    mPruner.Cancel();
    EXPECT_TRUE(Fails("pre purne cancel before make fst"));
    // The all-model job notices the mark at a different point, hence the other message.
    mRequest.pruneType = kPruneAllModel;
    EXPECT_TRUE(Fails("cancel after Prune"));
    mRequest.pruneType = kPruneE2E;
    EXPECT_TRUE(mPruner.Prune(mRequest));

    // Create clears the mark and also empties the work folder, where the jobs above have left
    // files.
    ASSERT_TRUE(mPruner.Create(false, false));
    EXPECT_THAT(ListDir(mRequest.workPath), IsEmpty());
    mRequest.pruneType = kPruneKws1;
    EXPECT_TRUE(mPruner.Prune(mRequest));
}

TEST_F(PrunerJob, CancelWaitsForTheRunningJob) {
    // The log is declared before the future. The future's destructor waits for the job, so the job
    // has ended by the time the log goes away.
    const LogCapture log;
    auto job = std::async(std::launch::async, [&] { return mPruner.Prune(mRequest); });
    // Cancel must meet a job that has begun; called too early, it would make the job fail instead.
    ASSERT_TRUE(log.WaitFor("prune type: 0"));
    mPruner.Cancel();
    // This is checked before job.get(), so the resource can be there for certain only if Cancel
    // itself waited for the job. The job then still reports success.
    EXPECT_TRUE(fs::exists(Work("wakeup_dsp_config")));
    EXPECT_TRUE(job.get());
}

TEST_F(PrunerJob, ReleaseEmptiesTheWorkFolderAndNothingElse) {
    Run();
    // The links lead to the resources and the model. Release has to remove the links themselves;
    // following them would delete what they point to.
    fs::create_directory_symlink(mRequest.resPath, Work("folder link"));
    fs::create_symlink(mRequest.acousticModelPath, Work("pruned_fst/file link"));
    const std::vector<std::string> resources = ListDir(mRequest.resPath);
    mPruner.Release();
    EXPECT_THAT(ListDir(mRequest.workPath), IsEmpty());
    EXPECT_EQ(ListDir(mRequest.resPath), resources);
    EXPECT_TRUE(fs::exists(mRequest.acousticModelPath));
    EXPECT_TRUE(Fails("Acprune wrapper or acPrunerPtr is NULL"));
    // With no pruner left, Cancel must simply return.
    mPruner.Cancel();
}

TEST_F(PrunerJob, AWorkPathWhoseEmptyingWouldDoHarmIsRefused) {
    fs::create_directory_symlink(mDir / "zh", mDir / "link");
    // This file stands in the resource folder, so a job that cleared the old resource before
    // checking the path would delete it.
    Write("/wakeup_dsp_config", "not ours");
    mRequest.workPath = mRequest.resPath;
    EXPECT_FALSE(mPruner.Prune(mRequest));
    EXPECT_EQ(ReadFile(mRequest.resPath + "/wakeup_dsp_config"), "not ours");
    // Fails accepts no file of this name, so it has to go before the loop.
    fs::remove(mRequest.resPath + "/wakeup_dsp_config");
    // The link leads to the parent of the resource folder, so a path that holds the resources is
    // covered too. The last two are no folders at all.
    for (const std::string& path : {mRequest.resPath, mDir / "link", mDir / "missing", mDir / "model.txt"}) {
        mRequest.workPath = path;
        EXPECT_TRUE(Fails("Ac SetResourcePath fail")) << path;
        // Create empties the work folder the pruner knows. Calling it here would destroy the
        // resources if a refused path had been remembered.
        mPruner.Create(false, false);
    }
    EXPECT_TRUE(fs::exists(mRequest.resPath + "/tree"));
    EXPECT_TRUE(fs::is_regular_file(mDir / "model.txt"));
}

TEST_F(PrunerJob, AWorkPathThatIsOrHoldsTheSharedEnglishFolderIsRefused) {
    const std::string work = mRequest.workPath;
    const auto refused = [&](const std::string& path) {
        mRequest.workPath = path;
        const bool failed = Fails("emptying the work folder would delete it");
        // As above, Create would empty the folder if the pruner had kept the path. The good path
        // is put back afterwards for the next job.
        mPruner.Create(false, false);
        mRequest.workPath = work;
        return failed;
    };
    // A Chinese job reads nothing there, but must not delete what the English jobs read.
    WriteFile(mDir / "elsewhere/COMMON/keep", "x");
    // COMMON is a link here, so its own path and that of the real folder must both be recognised.
    // UseEnglish later moves its files through the link.
    fs::create_directory_symlink(mDir / "elsewhere/COMMON", mDir / "COMMON");
    EXPECT_TRUE(refused(mDir / "COMMON"));

    UseEnglish();
    const std::string shared = Run();
    // The paths are the link, the folder itself, its parent, and a spelling that matches neither
    // until it is normalised.
    for (const std::string& path :
         {mDir / "COMMON", mDir / "elsewhere/COMMON", mDir / "elsewhere", mDir / "work/../elsewhere/./COMMON/"}) {
        EXPECT_TRUE(refused(path)) << path;
    }
    EXPECT_THAT(ListDir(mDir / "elsewhere/COMMON"), testing::ElementsAre("keep", "phones.txt", "tree"));

    // A folder inside the shared one is allowed, since emptying it leaves what lies beside it.
    mRequest.workPath = mDir / "COMMON/work";
    fs::create_directory(mRequest.workPath);
    EXPECT_EQ(Run(), shared);
    mPruner.Release();
    EXPECT_THAT(ListDir(mRequest.workPath), IsEmpty());
    EXPECT_THAT(ListDir(mDir / "elsewhere/COMMON"), testing::ElementsAre("keep", "phones.txt", "tree", "work"));
}

TEST_F(PrunerJob, AWorkPathThatIsOrHoldsTheModelIsRefused) {
    const std::string text = ReadFile(mRequest.acousticModelPath);
    const std::string work = mRequest.workPath;
    WriteFile(mDir / "models/kws1/model.txt", text);
    fs::create_directory_symlink(mDir / "models", mDir / "link");
    // The cases cover the model's folder and its parent, a link on either side, and a path with
    // dots, so comparing the two strings would not do.
    const struct {
        std::string workPath;
        std::string modelPath;
    } cases[] = {
        {mDir / "models/kws1", mDir / "models/kws1/model.txt"},
        {mDir / "models", mDir / "models/kws1/model.txt"},
        {mDir / "models/kws1", mDir / "link/kws1/model.txt"},
        {mDir / "models/kws1/../kws1/.", mDir / "models/kws1/model.txt"},
        {mDir / "link/kws1/", mDir / "models/kws1/model.txt"},
    };
    for (const auto& c : cases) {
        mRequest.workPath = c.workPath;
        mRequest.acousticModelPath = c.modelPath;
        EXPECT_TRUE(Fails("resource invalid: emptying the work folder would delete it")) << c.workPath;
        // Release would empty a path that the pruner had kept, and the model with it. It also ends
        // the pruner, so Create follows for the next case.
        mPruner.Release();
        EXPECT_EQ(ReadFile(c.modelPath), text) << c.workPath;
        ASSERT_TRUE(mPruner.Create(false, false));
    }

    // Not even the text copy that the last job made may be the model of the next. Its folder is not written to, so
    // the last resource stays too.
    mRequest.workPath = work;
    mRequest.acousticModelPath = mDir / "models/kws1/model.txt";
    const std::string resource = Run();
    mRequest.acousticModelPath = Work("acoustic.txt");
    {
        // Fails would want the resource gone, but here it must remain, so the result and the log
        // are checked separately.
        const LogCapture log;
        EXPECT_FALSE(mPruner.Prune(mRequest));
        EXPECT_TRUE(log.Contains("resource invalid: emptying the work folder would delete it"));
    }
    EXPECT_EQ(ReadFile(Work("acoustic.txt")), text);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary resource.
    EXPECT_TRUE(ReadFile(Work("wakeup_dsp_config")) == resource);

    // Beside the model is no harm.
    mRequest.workPath = mDir / "models/kws1/work";
    mRequest.acousticModelPath = mDir / "link/kws1/model.txt";
    fs::create_directory(mRequest.workPath);
    Run();
    mPruner.Release();
    EXPECT_THAT(ListDir(mDir / "models/kws1"), testing::ElementsAre("model.txt", "work"));
    EXPECT_THAT(ListDir(mRequest.workPath), IsEmpty());
}

class EncryptedJob : public PrunerJob {
protected:
    void Rename(const std::map<std::string, std::string>& names) const {
        for (const auto& [from, to] : names) {
            fs::rename(mRequest.resPath + from, mRequest.resPath + to);
        }
    }

    // The variable is set after the base constructor has created the pruner, but before the test
    // body. A test that does not call Create again therefore relies on the key being looked up
    // later.
    const ScopedEnv mKey{"DODAZ_ASR_RESOURCE_KEY", kTestResourceKey};
};

TEST_F(EncryptedJob, BothPackedSetsGiveThePlainResult) {
    const std::string plain = Run();
    // The six plain names disappear, so a pruner that still looked for one of them would fail.
    Rename({{"/phones.txt", "/kws2_domainDict_08.dat"},
            {"/pinyin2cmu", "/kws2_domainDict_09.dat"},
            {"/tree", "/kws2_domainDict_10.dat"},
            {"/wakeup_config", "/kws1_domainDict_02.dat"},
            {"/bg_words_list", "/kws1_domainDict_03.dat"},
            {"/g2p.txt", "/kws1_domainDict_07.dat"}});
    mPruner.Create(true, false);
    EXPECT_EQ(Run(), plain) << "packed names, not encrypted";

    // Just these three of the six are encrypted; the others are read as they are even with plain
    // resources off.
    for (const char* name : {"/kws2_domainDict_10.dat", "/kws1_domainDict_03.dat", "/kws1_domainDict_07.dat"}) {
        EncryptFile(mRequest.resPath + name);
    }
    mRequest.acousticFeature[kFeaturePlainResources] = false;
    mPruner.Create(true, false);
    EXPECT_EQ(Run(), plain);
    // Decrypted copies lie in this folder, so it must be open to its owner alone.
    EXPECT_EQ(fs::status(Work("decryptfile")).permissions(), fs::perms::owner_all);

    // The second set has its own names for three files and shares the kws2 ones. The job fails
    // until those three are renamed.
    mPruner.Create(true, true);
    EXPECT_TRUE(Fails("mBgWordsPath not exist"));
    Rename({{"/kws1_domainDict_02.dat", "/kws1_domainDict_14.dat"},
            {"/kws1_domainDict_03.dat", "/kws1_domainDict_15.dat"},
            {"/kws1_domainDict_07.dat", "/kws1_domainDict_17.dat"}});
    EXPECT_EQ(Run(), plain);

    // The file is now useless, yet the job passes, because the copy from the last run is still in
    // the work folder. Create empties that folder, and the next job has to read the file again.
    Write("/kws1_domainDict_17.dat", "not encrypted");
    EXPECT_EQ(Run(), plain) << "the decrypted copy is reused";
    mPruner.Create(true, true);
    EXPECT_TRUE(Fails("Check G2p File failed"));
    mPruner.Create(false, false);
    EXPECT_TRUE(Fails("read phone table failed")) << "the plain names are back";
}

TEST_F(EncryptedJob, TheTreeAndTheEnglishListAreEncryptedUnderPlainNamesToo) {
    UseEnglish();
    const std::string plain = Run();
    // The two files must now be encrypted. They are converted one at a time, so the second failure
    // comes from the tree alone.
    mRequest.acousticFeature[kFeaturePlainResources] = false;
    EXPECT_TRUE(Fails("decrypt /proper_g2p.txt failed"));
    EncryptFile(mRequest.resPath + "/proper_g2p.txt");
    EXPECT_TRUE(Fails("make fst failed"));
    EncryptFile(mDir / "COMMON/tree");
    EXPECT_EQ(Run(), plain);
}

}  // namespace
}  // namespace DodazOreduz::Testing
