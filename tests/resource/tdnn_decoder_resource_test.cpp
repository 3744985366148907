/*
 * Checks where a decoder resource takes its graph set from for a scene, and how it loads, unloads
 * and reloads that set beside the acoustic model. The fixture builds the configuration from sample
 * files, and the tests then install a second wake-up set in the lexicon folder, remove folders or
 * rewrite the model. Changes on disk have to come before the load or reload that is to see them.
 * FindWord(1) tells which set is loaded, since the sets differ in their first word.
 */
#include "resource/tdnn_decoder_resource.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <tuple>

#include "support/log_capture.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

// The first word of the shipped wake-up set and that of the set installed as "custom". Finding the
// second after a reload proves that the set was exchanged.
constexpr char kWakeWord[] = "(xiao3)^(tang2)^(xiao3)^(tang2)";
constexpr char kCustomWord[] = "(ni3)^(hao3)^(xiao3)^(ming2)";

class TdnnDecoderResourceTest : public testing::Test {
protected:
    DecoderResourceConfigs Configs(int scene) const {
        DecoderResourceConfigs configs;
        configs.mScene = scene;
        configs.mHalfModel = true;
        configs.SetResourcePaths(mFiles.ModelPath(), mFiles.Path(), mFiles.LexiconPath(), "");
        return configs;
    }

    // Empty if the scene has no graph.
    std::string GraphPath(int scene) const {
        FstPaths paths;
        // GetFstPaths is called without LoadResource, so this tests the choice of the path alone.
        return TdnnNnet2DecoderResource(Configs(scene)).GetFstPaths(paths) ? paths.hclgPath : "";
    }

    SampleResources mFiles;
};

TEST_F(TdnnDecoderResourceTest, ASceneTakesItsOwnFolderThenTheDevicesSetThenTheShippedOne) {
    // Paths are compared as text, doubled slashes included, so joining the folders in another way
    // fails here even if it names the same file.
    EXPECT_EQ(GraphPath(1), mFiles.Path() + "/fst//incomingcall//HCLG.fst");
    EXPECT_EQ(GraphPath(2), "");
    EXPECT_EQ(GraphPath(402), mFiles.Path() + "/fst/drv_wakeup.fst");
    for (const int scene : {7, 401, 405, 419}) {
        EXPECT_EQ(GraphPath(scene), mFiles.Path() + "/fst/wakeup.fst") << scene;
    }

    mFiles.InstallWakeupSet("custom", 0);
    EXPECT_EQ(GraphPath(401), mFiles.LexiconPath() + "wakeup.fst");

    // The scene's own folder goes before the installed set, and its mere existence decides:
    // nothing is put into it here, yet its HCLG.fst is chosen. The folder tavix, made along with
    // it, changes nothing for scene 405.
    fs::create_directories(mFiles.LexiconPath() + "fst/kws_normal");
    fs::create_directories(mFiles.LexiconPath() + "fst/tavix");
    EXPECT_EQ(GraphPath(401), mFiles.LexiconPath() + "/fst//kws_normal//HCLG.fst");
    EXPECT_EQ(GraphPath(405), mFiles.LexiconPath() + "wakeup.fst");

    // Without these graphs scene 402 gets no path at all, although a set was installed above at
    // index 0.
    fs::remove_all(mFiles / "fst");
    EXPECT_EQ(GraphPath(6), "");
    EXPECT_EQ(GraphPath(402), "");
}

TEST_F(TdnnDecoderResourceTest, LoadsTheModelWithItsGraphSetAndUnloadsOnlyTheSet) {
    constexpr char kSilences[] = "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20";
    TdnnNnet2DecoderResource resource(Configs(6));
    ASSERT_TRUE(resource.LoadResource(nullptr));
    EXPECT_EQ(resource.mAmNnet.NumPdfs(), 1480);
    EXPECT_EQ(std::tuple(resource.mVocabStartId, resource.mVocabSize, resource.mSilIdText),
              std::tuple(1, 11, kSilences));
    EXPECT_EQ(resource.FindWord(1), "接听电话");
    EXPECT_EQ(resource.FindWord(1, true), "");
    // An id that the table does not hold gives an empty string, the same answer as for a known
    // word once the set is unloaded.
    EXPECT_EQ(resource.FindWord(100000), "");

    resource.UnloadResource();
    EXPECT_EQ(resource.mHclg, nullptr);
    EXPECT_EQ(resource.FindWord(1), "");
    EXPECT_TRUE(resource.mTgtWordIds.empty() && resource.mSilIds.empty());
    EXPECT_EQ(std::tuple(resource.mVocabStartId, resource.mVocabSize, resource.mSilIdText),
              std::tuple(1, 11, kSilences))
        << "the target range and the silence text outlive the set";
    EXPECT_EQ(resource.mTransModel.NumPdfs(), 1480);
}

TEST_F(TdnnDecoderResourceTest, WithoutAModelPathOnlyTheGraphSetIsLoaded) {
    DecoderResourceConfigs configs = Configs(401);
    // An empty model path skips the model and the load still succeeds, whereas a path to a missing
    // file makes it fail, as the next test shows.
    configs.mAcMdlPath.clear();
    TdnnNnet2DecoderResource resource(configs);
    ASSERT_TRUE(resource.LoadResource(nullptr));
    EXPECT_EQ(resource.FindWord(1), kWakeWord);
    EXPECT_EQ(resource.mTransModel.NumTransitionIds(), 0);
}

TEST_F(TdnnDecoderResourceTest, TellsWhyAModelIsRefused) {
    const std::string model = ReadFile(mFiles.ModelPath());
    // The version record begins at the last '<' of the model. The two shortened models get it back
    // at their end, so that they fail while the damaged part is read and not at the version check.
    const std::string version = model.substr(model.rfind('<'));
    // The first 100 bytes break off inside the transition model. Dropping the last 5000 leaves
    // that part whole and damages the network behind it, which gives the other message.
    const std::pair<std::string, const char*> cases[] = {
        {model + ".1", "loadResource_check_model_version not matched"},
        {model.substr(0, 100) + version, "read transition model failed"},
        {model.substr(0, model.size() - 5000) + version, "read nnet2 failed"},
    };
    for (const auto& [bytes, message] : cases) {
        WriteFile(mFiles.ModelPath(), bytes);
        const LogCapture log;
        EXPECT_FALSE(TdnnNnet2DecoderResource(Configs(1)).LoadResource(nullptr));
        EXPECT_TRUE(log.Contains(message)) << message;
    }

    const LogCapture log;
    fs::remove(mFiles.ModelPath());
    EXPECT_FALSE(TdnnNnet2DecoderResource(Configs(1)).LoadResource(nullptr));
    EXPECT_TRUE(log.Contains("acoustic not exist acPath"));
}

TEST_F(TdnnDecoderResourceTest, AReloadTakesTheSetOfTheUpdateIndex) {
    // updateIndex becomes the resource's mIndex before the reload, installedAt is the index under
    // which the new set is put on disk, and reloads tells whether the reload is to find it there.
    struct Case {
        int scene;
        int updateIndex;
        int installedAt;
        bool reloads;
    };
    // The place depends on the scene as well as on the index: with update index 2, scene 401 finds
    // the set installed at 5 but not at 6, and scene 404 finds the one at 4. Scene 1 keeps the
    // words it has.
    for (const Case& c : {Case{401, 2, 5, true}, Case{401, 2, 6, false}, Case{402, -1, 1, true}, Case{404, 2, 4, true},
                          Case{1, 3, 0, false}}) {
        // Removes the set that the case before installed, so that the first load starts from the
        // shipped graphs.
        fs::remove_all(mFiles.LexiconPath());
        TdnnNnet2DecoderResource resource(Configs(c.scene));
        ASSERT_TRUE(resource.LoadResource(nullptr));
        const std::string before = resource.FindWord(1);

        mFiles.InstallWakeupSet("custom", c.installedAt);
        resource.mIndex = c.updateIndex;
        resource.ReloadFstResource();
        EXPECT_EQ(resource.FindWord(1), c.reloads ? kCustomWord : before) << c.scene;
        // Reading a config appends to the id lists, so a reload that kept the old list would leave
        // word 1 in it twice.
        EXPECT_THAT(resource.mTgtWordIds, testing::Contains(1).Times(1));
    }
}

TEST_F(TdnnDecoderResourceTest, AFailedReloadKeepsTheWholeLoadedSet) {
    TdnnNnet2DecoderResource resource(Configs(401));
    ASSERT_TRUE(resource.LoadResource(nullptr));
    // The pointer is compared and not the content, so a graph that was loaded anew from the same
    // files would be noticed.
    const auto graph = resource.mHclg;

    // One damage breaks the word-to-phone index and leaves the graph as it was, the other changes
    // the end of the graph file. Both must leave the old set in use, so a new set has to be read
    // in full before it replaces anything.
    const std::function<void()> damages[] = {
        [&] { fs::resize_file(mFiles.LexiconPath() + "wakeup.w2p", 100); },
        [&] { WriteFile(mFiles.LexiconPath() + "wakeup.fst", ReadFile(mFiles.LexiconPath() + "wakeup.fst") + ".1"); },
    };
    for (const auto& damage : damages) {
        mFiles.InstallWakeupSet("custom", 0);
        damage();
        resource.ReloadFstResource();
        EXPECT_EQ(resource.mHclg, graph);
        EXPECT_EQ(resource.FindWord(1), kWakeWord);
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
