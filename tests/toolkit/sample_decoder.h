/*
 * Loads the sample model, graphs, clips and expected paths, and joins them into a decoder that
 * tests can run in one call. SampleDecoder owns the feature pipeline its decoder reads from: Feed
 * puts audio into the pipeline, and after each chunk the decoder advances over the new frames. The
 * model is shared between tests, while each SampleDecoder has its own search state.
 */
#pragma once

#include <map>
#include <string>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/search/single_utterance_nnet2_decoder.h"

// The sample model, set up as Kaldi was for the sample's expected results.
namespace kaldi::Testing {

inline const Model<nnet2::AmNnet>& SampleModel() {
    using DodazOreduz::Testing::DataPath;
    // A static local is parsed on first use and then kept, so a test program reads the model file
    // once however many decoders it makes.
    static const auto model = Parse<Model<nnet2::AmNnet>>(DodazOreduz::Testing::ReadFile(DataPath("model/final.mdl")));
    return model;
}

inline DecodingGraph SampleGraph(const std::string& name) {
    return DecodingGraph(DodazOreduz::Testing::TestDataPath("sample/graphs/" + name + "/HCLG.fst"));
}

inline std::vector<float> SampleClip(const std::string& name) {
    return ReadAudio(DodazOreduz::Testing::DataPath("audio/" + name + ".wav"));
}

// The rows of best_paths.tsv, by column name.
inline std::vector<std::map<std::string, std::string>> ExpectedPaths() {
    const std::vector<std::string> lines =
        ReadLines(DodazOreduz::Testing::TestDataPath("sample/expected/best_paths.tsv"));
    std::vector<std::map<std::string, std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream names(lines[0]);
        std::istringstream values(lines[i]);
        rows.emplace_back();
        for (std::string name; std::getline(names, name, '\t');) {
            std::getline(values, rows.back()[name], '\t');
        }
    }
    // An empty table would let the tests that loop over it pass without decoding anything.
    EXPECT_FALSE(rows.empty());
    return rows;
}

inline OnlineNnet2DecodingConfig SampleConfig(bool keepAlternatives = false) {
    OnlineNnet2DecodingConfig config;
    config.decoder_opts.beam = 10;
    config.decoder_opts.max_active = 7000;
    config.decoder_opts.keep_alternatives = keepAlternatives;
    config.decodable_opts.max_nnet_batch_size = 512;
    return config;
}

struct SampleDecoder {
    explicit SampleDecoder(const DecodingGraph& graph, const OnlineNnet2DecodingConfig& config = SampleConfig(),
                           const DecodingGraph* secondGraph = nullptr,
                           const Model<nnet2::AmNnet>& model = SampleModel())
        : decoder(config, config, model.transitions, model.acoustic, graph, secondGraph, &features) {}

    // Takes a best path after every chunk, as a recogniser does, and returns the last, finalised one.
    Path Decode(const std::vector<float>& audio) {
        Feed(audio, &features, [this] {
            decoder.AdvanceDecoding();
            decoder.GetBestPath(false, &path, &secondPath);
        });
        // Has to come before the last GetBestPath, which asks for a path that takes final states
        // into account.
        decoder.FinalizeDecoding();
        decoder.GetBestPath(true, &path, &secondPath);
        return ToPath(path);
    }

    // Must be declared before decoder: members are initialised in this order and destroyed in
    // reverse, and the decoder is given the address of features.
    OnlineNnet2FeaturePipeline features{DefaultFeatures()};
    SingleUtteranceNnet2DecoderExt decoder;
    Lattice path;
    Lattice secondPath;
};

}  // namespace kaldi::Testing
