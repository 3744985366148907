/*
 * Holds the nnet2 reader, components, batch computer and decodable to recorded conformance
 * vectors. The checks climb in stages: a model must write back to the same bytes, then each
 * component must give its recorded values, then the whole network its output, and last the
 * decodable its scores while features arrive bit by bit. Earlier stages use less of the toolkit,
 * so the first one that fails narrows down where a deviation begins.
 */
#include <cmath>

#include "toolkit/model_support.h"
#include "toolkit/nnet2/decodable_nnet2_online.h"

namespace kaldi::Testing {
namespace {

using namespace nnet2;

constexpr double kTolerance = 1e-3;

// One component over consecutive frames.
Matrix<float> Propagate(const Nnet& nnet, int32 index, const Matrix<float>& in) {
    // Null means that the component works on each row alone, so the row count stays as it is.
    const SplicingComponent* splice = nnet.AsSplicing(index);
    if (splice == nullptr) {
        Matrix<float> out(in.NumRows(), nnet.GetComponent(index).OutputDim());
        dynamic_cast<const RowComponent&>(nnet.GetComponent(index)).Propagate(in, &out);
        return out;
    }
    const std::vector<int32>& context = splice->Context();
    // Rows without their full context are lost: with the context -2 to 2, 10 rows in give 6 rows
    // out.
    Matrix<float> out(in.NumRows() - (context.back() - context.front()), splice->OutputDim());
    for (int32 row = 0; row < out.NumRows(); ++row) {
        std::vector<int32> sources;
        for (const int32 entry : context) {
            // Entries count from the first one, which keeps every index at or above 0: with the
            // context -3 3, output row 0 reads input rows 0 and 6.
            sources.push_back(row + entry - context.front());
        }
        splice->Propagate(in, sources.data(), row, out.RowData(row));
    }
    return out;
}

TEST(Nnet2Conformance, ModelsConvertByteForByte) {
    for (const std::string& name : ConformanceFolders("nnet2")) {
        SCOPED_TRACE(name);
        const std::string folder = "nnet2/" + name + "/";
        for (const std::string& file : ConformanceFolders(folder)) {
            if (file.rfind("model", 0) == 0) {
                const auto model = Parse<Model<AmNnet>>(ConformanceFile(folder + file));
                // Each form of a model must end as the same binary and the same text, so reading
                // may leave no trace of the form it started from.
                EXPECT_TRUE(Serialize(model, true) == ConformanceFile(folder + "model.mdl")) << file;
                EXPECT_EQ(Serialize(model, false), ConformanceFile(folder + "model.txt")) << file;
            }
        }
    }
}

TEST(Nnet2Conformance, EveryLayerGivesItsValues) {
    for (const std::string& name : ConformanceFolders("nnet2")) {
        const std::string folder = "nnet2/" + name + "/";
        const auto model = Parse<Model<AmNnet>>(ConformanceFile(folder + "model.mdl"));
        const Nnet& nnet = model.acoustic.GetNnet();
        const auto layers = ParseNamedMatrices(ConformanceFile(folder + "layers.txt"));
        ASSERT_EQ(nnet.NumComponents(), layers.size());
        auto values = Parse<Matrix<float>>(ConformanceFile(folder + "input.mat"));
        for (int32 index = 0; index < nnet.NumComponents(); ++index) {
            const auto& [layer, expected] = layers[index];
            EXPECT_EQ(layer, Concat(index, ":", nnet.GetComponent(index).Type()));
            // The computed values feed the next component, not the recorded ones, so an error
            // carries on into later layers and the first failure is the one to look at.
            values = Propagate(nnet, index, values);
            EXPECT_TRUE(Near(values.RowRange(0, expected.NumRows()), expected, kTolerance)) << name << " " << layer;
        }
    }
}

TEST(Nnet2Conformance, ComputerGivesTheLogOfTheOutput) {
    for (const std::string& name : ConformanceFolders("nnet2")) {
        const std::string folder = "nnet2/" + name + "/";
        const auto model = Parse<Model<AmNnet>>(ConformanceFile(folder + "model.mdl"));
        auto expected = Parse<Matrix<float>>(ConformanceFile(folder + "output.mat"));
        // The recorded output is not yet a logarithm. RowData of the row count points just past
        // the last row, so the range covers the whole matrix.
        std::for_each(expected.Data(), expected.RowData(expected.NumRows()), [](float& x) { x = std::log(x); });
        Matrix<float> output;
        NnetComputer(model.acoustic.GetNnet())
            .ComputeLogOutput(Parse<Matrix<float>>(ConformanceFile(folder + "input.mat")), 0, false, &output);
        EXPECT_TRUE(Near(output, expected, kTolerance)) << name;
    }
}

TEST(Nnet2Conformance, DecodableScoresFramesAsTheyBecomeReady) {
    const auto model = Parse<Model<AmNnet>>(ConformanceFile("nnet2/tdnn/model.mdl"));
    const std::pair<std::string, DecodableNnet2OnlineOptions> cases[] = {
        {"loglikes", {0.1f, true, 512, false, {}}},
        {"loglikes_unpadded", {0.25f, false, 4, false, {}}},
    };
    for (const auto& [name, options] : cases) {
        MatrixFeatures features(Parse<Matrix<float>>(ConformanceFile("nnet2/tdnn/input.mat")));
        DecodableNnet2Online decodable(model.acoustic, model.transitions, options, &features);
        // The scale multiplies the scores, so the tolerance shrinks with it: 0.1 allows 1e-4 and
        // 0.25 allows 2.5e-4.
        ExpectScoresAsRecorded("nnet2/tdnn/" + name, &decodable, model.transitions, kTolerance * options.acoustic_scale,
                               &features);
    }
}

}  // namespace
}  // namespace kaldi::Testing
