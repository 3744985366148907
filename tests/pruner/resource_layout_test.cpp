// What whole jobs write, as the DSP reads it.

#include <filesystem>

#include "job_fixture.h"
#include "pruner/dsp_resource.h"
#include "support/graph_resources.h"

namespace DodazOreduz::Testing {
namespace {

using namespace Asr;
using namespace Speech::Utils;
using testing::ElementsAre;
using L = DspLayout;

// Runs whole jobs and reads the resource back, comparing it with the graphs and models that the
// job leaves in its work folder and with numbers worked out from the small model. A test sets up
// mRequest, the features and the configuration first, since Run and RunAndParse work from them.
// Each LayoutCase pairs a job's type, scene and features with the blocks and flag words its file
// must have. The later tests cover single parts: the kept rows, the decoder block, hot words, the
// end-to-end block and the size limits.
struct LayoutCase {
    int type;
    int scene;
    std::vector<size_t> features;
    int blocks;
    Numbers flags = {};  // Without word 5, the fill, which the reader checks.
};

class ResourceLayout : public PrunerJob, public testing::WithParamInterface<LayoutCase> {};

TEST_P(ResourceLayout, LengthsAddUpAndTheGraphIsThePrintedOne) {
    const LayoutCase& job = GetParam();
    mRequest.pruneType = job.type;
    mRequest.sceneIndex = job.scene;
    for (const size_t feature : job.features) {
        Set({feature});
    }
    Configure(R"("lpsaveactive": [1, 2], "aecsaveactive": [-1, 3], "dtwparams": [1, -2, 3, 4])");

    DspFile file = RunAndParse(job.blocks);
    EXPECT_EQ(file.states, StatesOf(ReadFile(Work("pruned_fst/HCLG.txt"))));
    // Keeps two empty graphs from passing as equal.
    EXPECT_GT(file.states.size(), 30U);
    // The threshold has 9 fraction bits, so 10 is stored as 5120 and 12 as 6144.
    EXPECT_EQ(file.thresholds[0], (job.scene == kModelCodec ? 10 : 12) * 512);
    EXPECT_EQ(file.hiddenLayersFlagged, (job.blocks & L::kHidden) != 0);
    // Without a flags block the list is empty, and the erase would be out of range.
    if (!file.flags.empty()) {
        file.flags.erase(file.flags.begin() + 5);
    }
    EXPECT_EQ(file.flags, job.flags);
    EXPECT_EQ(file.dtwParams, ((job.blocks & L::kDtw) != 0 ? Numbers{1, -2, 3, 4} : Numbers{}));
}

constexpr int kWideAligned = L::kWide | L::kAligned;
constexpr int kAllModel = L::kWide | L::kNoNetwork;
// Two 16-bit numbers in one word, the first in the low half. The "lpsaveactive" pair [1, 2] gives
// 0x20001, and the "aecsaveactive" pair [-1, 3] gives 0x3FFFF, as -1 fills the low half.
constexpr int64_t kCodecActive = 0x20001;
constexpr int64_t kSocActive = 0x3FFFF;

// What a feature does depends on type and scene. With type 0, feature 7 only aligns the file in
// scene 0 but adds the flags and DTW blocks in scene 3; features 1 and 4 add nothing in scene 3
// but set the fourth flag word in scene 1. Feature 8 brings the hidden layers for type 0, not for
// type 1.
const LayoutCase kLayoutCases[] = {
    {0, 0, {}, L::kNone},
    {0, 0, {6}, kWideAligned},
    {0, 0, {7}, L::kAligned},
    {0, 3, {}, L::kNone},
    {0, 3, {6}, kWideAligned},
    {0, 3, {7}, L::kAligned | L::kFlags | L::kDtw, {0, 0, 0, 0, 0, kCodecActive, 3852}},
    {1, 0, {}, kAllModel},
    {1, 0, {6}, kAllModel | L::kAligned},
    {1, 0, {7}, kAllModel | L::kAligned},
    {1, 3, {}, kAllModel},
    {1, 3, {6}, kAllModel | L::kAligned},
    {1, 3, {7}, kAllModel | L::kAligned | L::kFlags, {0, 0, 0, 0, 0, kCodecActive, 0}},
    {1, 3, {8}, kAllModel},
    {2, 0, {}, L::kWide},
    {2, 0, {6}, kWideAligned},
    {2, 0, {7}, kWideAligned},
    {2, 3, {}, L::kNone},
    {2, 3, {6, 7}, kWideAligned | L::kFlags | L::kDtw, {0, 0, 0, 0, 0, kCodecActive, 3852}},
    {0, 3, {0, 1, 4, 8}, L::kFlags | L::kHidden, {1, 0, 0, 0, 0, kCodecActive, 0}},
    {0, 3, {1, 4}, L::kNone},
    {0, 0, {0, 1, 4}, L::kFlags, {0, 1, 0, 0, 0, kSocActive, 0}},
    {0, 1, {1, 4}, L::kFlags, {0, 0, 0, 1, 0, kSocActive, 0}},
    {0, 2, {1, 6, 8}, kWideAligned | L::kFlags | L::kHidden, {0, 0, 0, 0, 0, kSocActive, 0}},
    {4, 3, {}, L::kE2E},
    {4, 3, {6, 7}, kWideAligned | L::kE2E | L::kFlags | L::kDtw, {0, 0, 0, 0, 0, kCodecActive, 3852}},
    {5, 1, {7}, kWideAligned | L::kE2E},
};

INSTANTIATE_TEST_SUITE_P(Jobs, ResourceLayout, testing::ValuesIn(kLayoutCases), [](const auto& job) {
    // Names must be unique and hold only letters, digits and underscores; {2, 3, {6, 7}} becomes
    // Type2Scene3Flag6Flag7.
    std::string name = "Type" + std::to_string(job.param.type) + "Scene" + std::to_string(job.param.scene);
    for (const size_t feature : job.param.features) {
        name += "Flag" + std::to_string(feature);
    }
    return name;
});

// In the small model, a row's second weight, its bias, its scale and its prior all tell its pdf.
TEST_F(PrunerJob, KeepsTheRowsOfTheUnprunedGraph) {
    Set({kFeatureHiddenLayers});
    const DspFile file = RunAndParse(L::kHidden);

    // The model's own pdf numbers, in the order of the output rows: row i of the file belongs to
    // kept[i].
    const Numbers kept = PdfsOf(ReadFile(Work("unpruned_fst/HCLG.txt")), mRequest.acousticModelPath);
    Numbers weights, biases, scales;
    for (const int64_t pdf : kept) {
        // Weights have 10 fraction bits, so 1 is 1024, pdf / 1024 is pdf and 0.25 is 256. The bias
        // pdf / 64 with 23 bits is pdf << 17, and the scale pdf / 512 with 13 bits is pdf * 16.
        weights.insert(weights.end(), {1024, pdf, 256});
        biases.push_back(pdf << 17);
        scales.push_back(pdf * 16);
    }
    EXPECT_EQ(file.output.weights, weights);
    EXPECT_EQ(file.output.biases, biases);
    EXPECT_EQ(file.scales, scales);

    Numbers used, logPriors;
    for (const int64_t row : file.pdfs) {
        // The file names pdfs by row, so kept leads back to the model's number. The prior is
        // exp(-(1 + pdf / 512)), whose negative log with 9 fraction bits is 512 + pdf.
        used.push_back(kept.at(row));
        logPriors.push_back(512 + kept.at(row));
    }
    EXPECT_EQ(used, PdfsOf(ReadFile(Work("pruned_fst/HCLG.txt")), Work("pruned_acoustic.txt")));
    EXPECT_LT(used.size(), kept.size()) << "the background words are in the first graph only";
    EXPECT_EQ(file.logPriors, logPriors);

    ASSERT_EQ(file.hidden.size(), 2U);
    // Where 1 is stored as 256, row r's second weight of r / 1024 is r / 4 of a step: 0, 0.25 and
    // 0.5, rounded to 0, 0 and 1.
    EXPECT_THAT(file.hidden[1].weights, ElementsAre(256, 0, 32, 0, 0, 0, 256, 0, 32, 0, 0, 0, 256, 1, 32, 0, 0, 0));
    EXPECT_THAT(file.hidden[0].biases, ElementsAre(0, 1 << 10, 2 << 10));
    EXPECT_EQ(file.hidden[0].biasBits, 16);
    EXPECT_EQ(file.hidden[1].biasBits, 21);
}

TEST_F(PrunerJob, NasAndAllModelJobsKeepThePdfNumbers) {
    const std::vector<size_t> nasInputs = {200, 72, 72, 108, 72, 72};
    WriteFile(mRequest.acousticModelPath, ModelText(36, nasInputs));
    std::filesystem::remove(mRequest.resPath + "/kws1_domainDict_27.dat");
    Set({kFeatureHiddenLayers});

    mRequest.pruneType = kPruneAllModel;
    const DspFile all = RunAndParse(kAllModel);
    EXPECT_THAT(ListDir(Work("unpruned_fst")), testing::IsEmpty());
    // Compared before the next Run, which writes its own graph to the same path.
    EXPECT_EQ(all.pdfs, PdfsOf(ReadFile(Work("pruned_fst/HCLG.txt")), mRequest.acousticModelPath));

    mRequest.pruneType = kPruneNas;
    const DspFile nas = ParseDspFile(Run(), {L::kHidden, 36, nasInputs});
    EXPECT_EQ(nas.pdfs, PdfsOf(ReadFile(Work("pruned_fst/HCLG.txt")), Work("pruned_acoustic.txt")));
    EXPECT_LT(nas.triples.size(), all.triples.size());
    EXPECT_THAT(nas.triples, testing::IsSubsetOf(all.triples));
    // The second weight of the last row, 36 to a row, still tells pdf 1479: no row was dropped or
    // moved, though fewer triples are kept.
    EXPECT_EQ(nas.output.weights.at(1479 * 36 + 1), 1479);
    for (const DspFile* file : {&all, &nas}) {
        EXPECT_EQ(file->rows, 1480U);
        EXPECT_EQ(file->logPriors.back(), 512 + file->pdfs.back());
    }
}

TEST_F(PrunerJob, AnEnglishPhraseGetsItsDecoderBlock) {
    UseEnglish();
    const std::vector<int32_t>& phones = mRequest.phoneIds[0];
    Configure(R"("codecDecoderParam": [4, 5, 6], "codecDealyReport": [5, 7], "codecPhonesThrd": [[)" +
              std::to_string(phones[1]) + ", -30]]");

    const DspFile file = RunAndParse(L::kHidden | L::kFlags | L::kExtra);
    Numbers extra = {4, 5, 6, 9, 18, 16, 0, -30};
    // Fills with zeros up to word 98, so that the report pair [5, 7], packed as 0x70005, comes
    // last as word 99.
    extra.resize(99);
    extra.push_back(0x70005);
    EXPECT_EQ(file.extra, extra);
    EXPECT_THAT(file.flags, ElementsAre(0, 0, 1, 0, 0, 0, 0, 0));
    // The hidden layers are in the file although their feature was not set, and the file does not
    // flag them.
    EXPECT_FALSE(file.hiddenLayersFlagged);
    EXPECT_EQ(file.states, StatesOf(ReadFile(Work("pruned_fst/HCLG.txt"))));
    EXPECT_THAT(ReadFile(Work("pruned_fst/words.txt")),
                testing::HasSubstr("\nhey^robot\t" + std::to_string(file.targets.at(0)[0]) + "\n"));
    EXPECT_THAT(ReadFile(Work("g2p.eng")), testing::StartsWith("hey robot\tHH EY R OW B AA T\nhey\t"));
    EXPECT_EQ(ReadFile(Work("cmd_list")), "hey robot\tCMD.TGT\n");

    mPruner.Create(false, false);
    mRequest.pruneType = kPruneAllModel;
    EXPECT_EQ(RunAndParse(kAllModel | L::kFlags).targets, file.targets);
}

TEST_F(PrunerJob, ABiphoneTreeNeedsItsFlag) {
    WriteBiphoneTree(mRequest.resPath + "/tree");
    EXPECT_TRUE(Fails("pre purne make original fst failed"));
    Set({kFeatureBiphone});
    EXPECT_EQ(RunAndParse(L::kNone).targets.size(), 1U);
}

TEST_F(PrunerJob, OnlyTheAllModelResourceCarriesHotWordsAndAtMostFifty) {
    std::string hotWords = "[65535, -2]";
    for (int i = 1; i < 60; ++i) {
        hotWords += ", [0, 0, " + std::to_string(i) + ", 0]";
    }
    const std::string scene = R"({"keyphrase": [1, 2, 3, -4, 0.5, 6], "hotwordThres": [)" + hotWords + "]}";
    Write("/kws1_domainDict_26.dat",
          R"({"default": {"driveMode": )" + scene + R"(}, "你好小明": {"driveMode": )" + scene + "}}");
    mRequest.sceneIndex = kModelDriveMode;
    Set({kFeatureDriveModeFlag});
    EXPECT_EQ(RunAndParse(L::kFlags).flags[4], 1);

    mRequest.pruneType = kPruneAllModel;
    const DspFile file = RunAndParse(kAllModel | L::kFlags | L::kExtra);
    // The first four numbers are scaled by 512, the fifth by 256 (0.5 gives 128), and 6 is stored
    // as it is.
    EXPECT_THAT(file.thresholds, ElementsAre(512, 1024, 1536, -2048, 128, 0, 6, 0));
    EXPECT_EQ(file.extra[0], -0x10001);
    // A hot word takes two words of two 16-bit numbers each, so word 99 holds the third number of
    // entry 49. Of the 60 entries given, the last ten are left out.
    EXPECT_EQ(file.extra[99], 49);
}

TEST_F(PrunerJob, TheEndToEndBlockStandsAloneOrFollowsTheKeywordPart) {
    Configure(R"("lpe2ebypass": 2, "lphiddensize": 64, "e2elowthreshold": 300)");
    mRequest.pruneType = kPruneE2E;
    const std::string block = Run();
    // One parameter of two bytes makes 100 bytes with the 98 of heads and other arrays, already 4
    // more than a multiple of 8; 12 more give 112.
    EXPECT_EQ(block.size(), 112U);
    EXPECT_THAT(ParseE2EBlock(block).head, ElementsAre(99, 1, 3, 900, 2, 64, 300, 0, 0, 0, 0, 0));
    EXPECT_EQ(ParseE2EBlock(block).arrays,
              (std::vector<Numbers>{{10, 7}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}}));

    mRequest.pruneType = kPruneKws1;
    const std::string keywordPart = Run();
    mRequest.pruneType = kPruneKws1AndE2E;
    // The joint file has eight bytes of its own in front, then both parts unchanged, then a
    // closing mark.
    EXPECT_EQ(Run().substr(8), keywordPart + block + "<QV>");
}

TEST_F(PrunerJob, ASceneMayHaveItsOwnEndToEndModel) {
    WriteFile(mDir / "zh/kws1_acousticsModel_07.pb", E2EText({-1, 70000}));
    mRequest.pruneType = kPruneE2E;
    mRequest.sceneIndex = kModelDriveMode;
    EXPECT_THAT(ParseE2EBlock(Run()).arrays[0], ElementsAre(10, 7));
    mRequest.sceneIndex = kModelPcOffice;
    const DspE2E block = ParseE2EBlock(Run());
    // Parameters are cut to 16 bits: 70000 - 65536 is 4464, and -1 stays -1.
    EXPECT_THAT(block.arrays[0], ElementsAre(10, -1, 4464));
    EXPECT_EQ(block.head[0], 107);
}

TEST(DspResource, AStateWithoutArcsTakesTheRoomOfOneAndTheFileHasALimit) {
    Kws1Resource resource;
    resource.fst = {{{1, 2, 3, -4}}, {}};
    JobOptions options;
    options.type = kPruneKws1;
    const std::string narrow = FormatDspResource(resource, {}, options, "").value();
    EXPECT_THAT(ParseDspFile(narrow, {}).states, ElementsAre(ElementsAre(Numbers{1, 2, 3, -4}), testing::IsEmpty()));
    options.features[kFeatureWideFst] = true;
    EXPECT_EQ(ParseDspFile(FormatDspResource(resource, {}, options, "").value(), {kWideAligned, 0, {}}).decoderBytes,
              64);

    // narrow was measured without the wide graph, so the flag has to go before its size can serve
    // in the sum below. Weights take two bytes each and fill the file to exactly the limit.
    options.features.reset();
    resource.model.lastLayer.weights.resize((9700000 - narrow.size()) / 2);
    EXPECT_EQ(FormatDspResource(resource, {}, options, "").value().size(), 9700000U);
    resource.model.lastLayer.weights.push_back(0);
    EXPECT_FALSE(FormatDspResource(resource, {}, options, ""));
}

}  // namespace
}  // namespace DodazOreduz::Testing
