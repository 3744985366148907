// The repository's own graphs, on which our steps are known to come closer to Kaldi's than they must.

#include <fstream>
#include <iterator>

#include "support/test_paths.h"
#include "toolkit/fstext/fst_ops.h"
#include "toolkit/graph_support.h"
#include "toolkit/io/file_io.h"
#include "toolkit/sample_decoder.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::DataPath;
using DodazOreduz::Testing::TestDataPath;

// The parameter names a folder of graphs and is also the value of the graph column in the table of
// expected paths.
class SampleGraph : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Sets, SampleGraph, testing::Values("wakeup", "custom", "incomingcall", "tavix"),
                         [](const auto& info) { return info.param; });

TEST_P(SampleGraph, HasKaldisPathsAtAboutKaldisSize) {
    ContextDependency tree;
    TransitionModel model;
    ReadKaldiObject(DataPath("model/tree"), &tree);
    ReadKaldiObject(DataPath("model/final.mdl"), &model);
    const std::string set = TestDataPath("sample/graphs/" + GetParam());
    // Builds the graph from its lexicon and grammar parts. The disambiguation symbols are those
    // whose names start with "#".
    const Graph hclg = MakeHclg(ReadGraph(set + "/L.fst"), ReadGraph(set + "/G.fst"),
                                SymbolIds(set + "/disambig.txt", "#"), tree, model);
    ExpectLike(hclg, ReadGraph(set + "/HCLG.fst"), 1.05);

    // Decodes with the graph just built, not the stored one, so a difference that the comparison
    // above tolerates must still leave the recognised words alike.
    const DecodingGraph graph(hclg);
    // Counts the clips that belong to this set, because a set without any would otherwise pass
    // with nothing decoded.
    size_t clips = 0;
    for (const auto& expected : ExpectedPaths()) {
        if (expected.at("graph") == GetParam()) {
            const std::string& wav = expected.at("clip");
            EXPECT_EQ(SampleDecoder(graph).Decode(SampleClip(wav.substr(0, wav.find('.')))).words,
                      ParseAll<int32_t>(expected.at("word_ids")))
                << wav;
            ++clips;
        }
    }
    EXPECT_GT(clips, 0U);
}

TEST(RemoveEpsLocal, RemovesAsMuchAsKaldiAndLeavesTheCostsAlike) {
    for (const std::string model : {"chain", "chain_biphone", "three_state"}) {
        SCOPED_TRACE(model);
        const std::string folder = TestDataPath("conformance/graph/" + model + "/");
        std::ifstream ids(folder + "disambig_transition_ids.txt");
        Graph graph = ReadGraph(folder + "HCLG_determinized.fst");
        // The file is a plain list of integers, read to its end. These labels have to go first: as
        // long as arcs carry them, they are not epsilons and the next step cannot remove them.
        RemoveSomeInputSymbols(Labels(std::istream_iterator<int>(ids), {}), &graph);
        // Works in place on the graph that was determinised by Kaldi, so a difference from the
        // stored result comes from these two steps and not from earlier ones.
        RemoveEpsLocalInLog(&graph);

        const Graph kaldis = ReadGraph(folder + "HCLG_eps_removed.fst");
        ExpectLike(graph, kaldis, 1.02);
        // Compares both ends of the range over the states, so that weight moved wrongly at even
        // one state can show although the graph has the right size.
        EXPECT_NEAR(RangeOfStateTotals(graph).first, RangeOfStateTotals(kaldis).first, 0.01);
        EXPECT_NEAR(RangeOfStateTotals(graph).second, RangeOfStateTotals(kaldis).second, 0.01);
    }
}

}  // namespace
}  // namespace kaldi::Testing
