/*
 * Compares nnet3 models with recorded conformance vectors, from the scores of the looped decodable
 * down to the value of each single node. Scores are read while features become ready, for every
 * stored form of a model. Node values are reached by rewriting the model's text so that its output
 * also carries the node, and then running the changed network once over padded input.
 */
#include "toolkit/model_support.h"
#include "toolkit/nnet3/decodable_online_looped.h"

namespace kaldi::Testing {
namespace {

using namespace nnet3;

constexpr double kTolerance = 1e-3;

void ExpectScores(const std::string& folder, const std::string& modelFile, const std::string& scores,
                  const NnetSimpleLoopedComputationOptions& options) {
    SCOPED_TRACE(modelFile);
    const auto model = Parse<Model<AmNnetSimple>>(ConformanceFile(folder + modelFile));
    // The decodable works with the model, this info and the features, so all three are declared
    // before it and outlive it.
    const DecodableNnetSimpleLoopedInfo info(options, model.acoustic);
    MatrixFeatures features(Parse<Matrix<float>>(ConformanceFile(folder + "input.mat")));
    DecodableAmNnetLoopedOnline decodable(model.transitions, info, &features, nullptr);
    ExpectScoresAsRecorded(folder + scores, &decodable, model.transitions, kTolerance * options.acoustic_scale,
                           &features);
}

TEST(Nnet3Conformance, EveryFormOfAModelScoresFramesAsTheyBecomeReady) {
    for (const std::string& name : ConformanceFolders("nnet3")) {
        const std::string folder = "nnet3/" + name + "/";
        for (const std::string& file : ConformanceFolders(folder)) {
            if (file.rfind("model", 0) == 0) {
                // All forms share one recording, so a form that is read differently shows up as a
                // difference in scores.
                ExpectScores(folder, file, "loglikes", {});
            }
        }
    }
}

TEST(Nnet3Conformance, SubsampledScores) {
    // One row of scores stands for three input frames here. The scale of 1 leaves the tolerance at
    // its full 1e-3.
    ExpectScores("nnet3/tdnnf/", "model.mdl", "loglikes_subsampled", {3, 20, 1.0f});
}

TEST(Nnet3Conformance, ContextsAreThoseThatTheFileStores) {
    for (const std::string& name : ConformanceFolders("nnet3")) {
        const std::string text = ConformanceFile("nnet3/" + name + "/model.txt");
        const auto model = Parse<Model<AmNnetSimple>>(text);
        // The contexts are worked out from the network and must agree with the numbers in the
        // text. The space at the end keeps a 1 from matching the start of a 13.
        const std::string contexts = Concat("<LeftContext> ", model.acoustic.LeftContext(), " <RightContext> ",
                                            model.acoustic.RightContext(), " ");
        EXPECT_NE(text.find(contexts), std::string::npos) << name << ": " << contexts;
    }
}

TEST(Nnet3Conformance, EveryNodeGivesItsValues) {
    // The frame that the first recorded row belongs to. Offset moves it to output time 0, so row 0
    // of the result is the node at frame 5.
    constexpr int32 kFirstFrame = 5;
    const std::string outputLine = "output-node name=output input=";
    for (const std::string& name : ConformanceFolders("nnet3")) {
        const std::string folder = "nnet3/" + name + "/";
        const std::string text = ConformanceFile(folder + "model.txt");
        // The descriptor of the output lies between "input=" and " objective=".
        const size_t begin = text.find(outputLine) + outputLine.size();
        const std::string output = text.substr(begin, text.find(" objective=", begin) - begin);
        MatrixFeatures features(Parse<Matrix<float>>(ConformanceFile(folder + "input.mat")));
        const auto nodes = ParseNamedMatrices(ConformanceFile(folder + "nodes.txt"));
        ASSERT_FALSE(nodes.empty());

        for (const auto& [node, expected] : nodes) {
            // The real output stays, as its left context decides where recurrences begin.
            const std::string probe = Concat(outputLine, "Append(Offset(", node, ", ", kFirstFrame, "), ", output, ")");
            const AmNnetSimple model = Parse<Model<AmNnetSimple>>(Replaced(text, outputLine + output, probe)).acoustic;
            // The probe may need more context than the model did, so the frames are counted with
            // the contexts of the changed model. They start before frame 0, where GetPaddedFrames
            // fills in what the features lack.
            Matrix<float> input;
            GetPaddedFrames(&features, -model.LeftContext(),
                            model.LeftContext() + expected.NumRows() + model.RightContext(), &input);
            NnetComputer computer(model.GetNnet(), model.Plan());
            // Append puts the node first, so its values are the leading columns and the real
            // output comes after them.
            EXPECT_TRUE(Near(computer.Advance(input).ColRange(0, expected.NumCols()), expected, kTolerance))
                << name << " " << node;
        }
    }
}

}  // namespace
}  // namespace kaldi::Testing
