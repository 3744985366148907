// The graph sets that our builder makes of the sample, against those that were made with Kaldi.

#include <gtest/gtest.h>

#include "dodaz_asr/scene.h"
#include "graph/lexicon.h"
#include "resource/tdnn_decoder_resource.h"
#include "support/graph_resources.h"
#include "toolkit/graph_support.h"
#include "toolkit/sample_decoder.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Testing::BuildPath;
using Testing::ReadFile;

struct SampleSet {
    // Names the test, the folder of reference files and the "graph" value of the expected clips,
    // so it has to match all of them.
    std::string name;
    int scene;
    std::string phrase;  // To enrol first; otherwise the set is the one in the assembled resources.
};

class SampleGraphs : public testing::TestWithParam<SampleSet> {
protected:
    void SetUp() override {
        // Enrolment writes into the lexicon folder that the loader reads below, so it has to come
        // first.
        if (!GetParam().phrase.empty()) {
            LexiconInfo info = mResources.EnrollRequest({GetParam().phrase},
                                                        ReadFile(Testing::DataPath("config/condict/instructions.txt")));
            ASSERT_EQ(Lexicon(LexiconType::kFstMake).Update(info), kSuccess);
        }
        DecoderResourceConfigs configs;
        configs.mScene = GetParam().scene;
        configs.mHalfModel = true;
        // The model always comes from the build's resources; only the graph folder belongs to this
        // test.
        configs.SetResourcePaths(BuildPath("resources/mdl/nnet2/acoustic.mdl"), BuildPath("resources"),
                                 mResources.LexiconDir(), "");
        mLoaded.emplace(configs);
        ASSERT_TRUE(mLoaded->LoadResource(nullptr));
        ASSERT_TRUE(mLoaded->GetFstPaths(mPaths));
    }

    static std::string Reference(const std::string& file) {
        return Testing::TestDataPath("sample/graphs/" + GetParam().name + "/" + file);
    }

    // Declared first and so destroyed last, after the resource that was loaded from its folder.
    Testing::GraphResources mResources;
    std::optional<TdnnNnet2DecoderResource> mLoaded;
    FstPaths mPaths;
};

INSTANTIATE_TEST_SUITE_P(Sets, SampleGraphs,
                         testing::Values(SampleSet{"wakeup", kSceneWakeupNormal, ""},
                                         SampleSet{"custom", kSceneWakeupNormal, "你好小明"},
                                         SampleSet{"incomingcall", kSceneIncomingCall, ""},
                                         SampleSet{"tavix", kSceneCallAnswer, ""}),
                         [](const auto& info) { return info.param.name; });

TEST_P(SampleGraphs, EqualTheReference) {
    EXPECT_EQ(ReadFile(mPaths.wordsPath), ReadFile(Reference("words.txt")));
    EXPECT_EQ(ReadFile(mPaths.cfgPath), ReadFile(Reference("words.cfg")));
    EXPECT_EQ(ReadFile(mPaths.addrMapPath), ReadFile(Reference("addr_map.txt")));
    EXPECT_TRUE(ReadFile(mPaths.w2pPath) == ReadFile(Reference("w2p.idx")));

    const fst::StdVectorFst ours = kaldi::Testing::ReadGraph(mPaths.hclgPath);
    const fst::StdVectorFst kaldis = kaldi::Testing::ReadGraph(Reference("HCLG.fst"));
    // The graphs may differ in states and arcs as long as their paths agree within 0.02. Size has
    // a bound too: against 1000 reference arcs, ours may have up to 1250.
    EXPECT_TRUE(kaldi::Testing::SamePaths(ours, kaldis, 0.02));
    EXPECT_LE(fst::CountArcs(ours), 1.25 * fst::CountArcs(kaldis));
}

TEST_P(SampleGraphs, DecodeTheClipsToKaldisWords) {
    size_t clips = 0;
    for (const auto& expected : kaldi::Testing::ExpectedPaths()) {
        // The list covers the clips of all sets, so those of other graphs are passed over.
        if (expected.at("graph") == GetParam().name) {
            const std::string& wav = expected.at("clip");
            // The clip is looked up by its name up to the first dot, so "x.wav" becomes "x".
            const auto audio = kaldi::Testing::SampleClip(wav.substr(0, wav.find('.')));
            EXPECT_EQ(kaldi::Testing::SampleDecoder(*mLoaded->mHclg).Decode(audio).words,
                      kaldi::Testing::ParseAll<int32_t>(expected.at("word_ids")))
                << wav;
            ++clips;
        }
    }
    // If no entry carried this set's name, the loop would compare nothing and the test would pass
    // without decoding a clip.
    EXPECT_GT(clips, 0U);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
