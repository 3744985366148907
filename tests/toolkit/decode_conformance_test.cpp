/*
 * Runs the lattice search over recorded score matrices and graphs and compares the best path with
 * the one Kaldi found. Each model folder has a text file of blocks; a block gives the search
 * settings in its first line and the expected words, transition ids and costs in the others. Each
 * block is searched twice, with and without alternatives, and both runs must give the same
 * recorded path.
 */
#include <map>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/search/lattice_faster_online_decoder.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::ConformancePath;

constexpr float kCostTolerance = 1e-2f;

// The lines of one block, by their first words.
using Block = std::map<std::string, std::string>;

std::vector<Block> ReadBlocks(const std::string& path) {
    std::vector<Block> blocks;
    for (const std::string& line : ReadLines(path)) {
        const std::string key = line.substr(0, line.find(' '));
        if (key == "case") {
            // A new block starts here, so a file must begin with such a line: back() needs a block
            // to exist.
            blocks.emplace_back();
        }
        // The rest keeps its leading blank, which the number parsers skip. A line with a key
        // alone, as for an empty path, gives an empty value.
        blocks.back()[key] = line.substr(key.size());
    }
    return blocks;
}

void CheckBlock(const std::string& model, const Block& block, bool keepAlternatives) {
    SCOPED_TRACE(model + block.at("case") + (keepAlternatives ? "" : ", best paths only"));
    TransitionModel transitions;
    ReadKaldiObject(ConformancePath("hmm/" + model + "/transition_model.bin"), &transitions);
    const DecodingGraph graph(ConformancePath("graph/" + model + "/HCLG.fst"));

    std::string matrix;
    std::string label;
    bool finalize = false;
    LatticeFasterDecoderConfig config;
    config.keep_alternatives = keepAlternatives;
    std::istringstream settings(block.at("case"));
    // The settings alternate with their names, which are read into label and dropped. The last one
    // is written as 0 or 1.
    ASSERT_TRUE(settings >> matrix >> label >> config.beam >> label >> config.min_active >> label >>
                config.max_active >> label >> finalize);
    TableDecodable scores(ReadRows(ConformancePath("decode/" + model + "/" + matrix + ".mat")), &transitions);

    LatticeFasterOnlineDecoder decoder(graph, config);
    decoder.InitDecoding();
    decoder.AdvanceDecoding(&scores);
    if (finalize) {
        decoder.FinalizeDecoding();
    }
    Lattice lattice;
    // Final costs count towards the best path only when the search was finalized.
    ASSERT_TRUE(decoder.GetBestPath(&lattice, finalize));

    const Path path = ToPath(lattice);
    EXPECT_EQ(path.words, ParseAll<int32_t>(block.at("words")));
    EXPECT_EQ(path.ids, ParseAll<int32_t>(block.at("transition_ids")));
    EXPECT_NEAR(path.weight.graph_cost, std::stof(block.at("graph_cost")), kCostTolerance);
    EXPECT_NEAR(path.weight.acoustic_cost, std::stof(block.at("acoustic_cost")), kCostTolerance);
    // This cost is infinite when no final state was reached. FloatNear accepts two equal
    // infinities, whose difference would not be a number.
    EXPECT_THAT(decoder.FinalRelativeCost(),
                testing::FloatNear(std::stof(block.at("final_relative_cost")), kCostTolerance));
}

TEST(DecodeConformance, SearchFindsKaldisBestPaths) {
    const std::vector<std::string> models = DodazOreduz::Testing::ListDir(ConformancePath("decode"));
    ASSERT_FALSE(models.empty());
    for (const std::string& model : models) {
        const std::vector<Block> blocks = ReadBlocks(ConformancePath("decode/" + model + "/best_paths.txt"));
        ASSERT_FALSE(blocks.empty());
        for (const Block& block : blocks) {
            CheckBlock(model, block, true);
            CheckBlock(model, block, false);
        }
    }
}

}  // namespace
}  // namespace kaldi::Testing
