/*
 * Runs recorded clips through the feature pipeline, the acoustic model and the whole decoder, and
 * compares each stage with results stored from Kaldi. The stages are tested separately, so the
 * first one to fail shows where a difference begins. ExpectedFiles pairs the stored matrices with
 * their clips, while the best paths come from a table that also names the graph.
 */
#include <map>

#include "sample_decoder.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::TestDataPath;

// The path of each expected file with this ending, by its clip.
std::map<std::string, std::string> ExpectedFiles(const std::string& ending) {
    std::map<std::string, std::string> files;
    for (const std::string& name : DodazOreduz::Testing::ListDir(TestDataPath("sample/expected"))) {
        // Splits at the first dot, so wake_1.feats.mat gives the clip wake_1 and the ending
        // .feats.mat. Each name in the folder must contain a dot, since substr throws without one.
        if (const size_t dot = name.find('.'); name.substr(dot) == ending) {
            files[name.substr(0, dot)] = TestDataPath("sample/expected/" + name);
        }
    }
    // With no files, the loops of the tests would pass without checking anything.
    EXPECT_FALSE(files.empty());
    return files;
}

TEST(SampleClips, FeaturesAreKaldis) {
    for (const auto& [clip, path] : ExpectedFiles(".feats.mat")) {
        OnlineNnet2FeaturePipeline features(DefaultFeatures());
        Rows rows;
        Feed(SampleClip(clip), &features, [&] { FetchNew(&features, &rows); });
        EXPECT_TRUE(RowsNear(rows, ReadRows(path), 1e-2f, features.Dim() - 3, 5e-3f)) << clip;
    }
}

TEST(SampleClips, LogLikelihoodsAreKaldis) {
    for (const auto& [clip, path] : ExpectedFiles(".loglikes.mat")) {
        const auto& model = SampleModel();
        OnlineNnet2FeaturePipeline features(DefaultFeatures());
        nnet2::DecodableNnet2Online decodable(model.acoustic, model.transitions, SampleConfig().decodable_opts,
                                              &features);
        Matrix<float> scores;
        // Scores are collected after each chunk, up to the frames ready by then, so this also
        // covers computing them piece by piece.
        Feed(SampleClip(clip), &features,
             [&] { ReadScores(&decodable, model.transitions, decodable.NumFramesReady(), &scores); });
        Matrix<float> expected;
        ReadKaldiObject(path, &expected);
        EXPECT_TRUE(Near(scores, expected, 1e-3)) << clip;
    }
}

TEST(SampleClips, BestPathsAreKaldis) {
    for (const auto& expected : ExpectedPaths()) {
        const std::string& wav = expected.at("clip");
        const DecodingGraph graph = SampleGraph(expected.at("graph"));
        // Keeping alternatives serves lattices and must not change the best path, so both settings
        // face the same expectations.
        for (const bool keepAlternatives : {false, true}) {
            SCOPED_TRACE(wav + (keepAlternatives ? "" : ", best paths only"));
            const Path path =
                SampleDecoder(graph, SampleConfig(keepAlternatives)).Decode(SampleClip(wav.substr(0, wav.find('.'))));
            EXPECT_EQ(path.words, ParseAll<int32_t>(expected.at("word_ids")));
            EXPECT_EQ(path.ids, ParseAll<int32_t>(expected.at("transition_ids")));
            // The table stores the two parts of the cost, and Total gives their sum. The tolerance
            // is relative: a cost of 2000 may be off by 2.
            const float cost = std::stof(expected.at("graph_cost")) + std::stof(expected.at("acoustic_cost"));
            EXPECT_NEAR(path.weight.Total(), cost, 0.001 * std::abs(cost));
        }
    }
}

}  // namespace
}  // namespace kaldi::Testing
