#include "decoder/external_nnet.h"

#include <gmock/gmock.h>

#include <numeric>

#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;

// Two features, one frame of context on each side, and chunks of three frames with two outputs each.
constexpr ExternalNnet::Shape kShape{2, 1, 1, 2, 3};

// Notes its inputs and answers 0, 1, 2, ...
struct RecordingComputer : Utils::INnetComputer {
    int Init(const Utils::ComputerConfig&) override { return 0; }
    void UnInit() override { ++unInits; }
    int Compute(const Utils::NnetTensors& tensors, Utils::NnetTensors& outputs, int, int) override {
        inputs.clear();
        for (const auto& [data, bytes] : tensors) {
            const auto* values = static_cast<const float*>(data.get());
            inputs.emplace_back(values, values + bytes / sizeof(float));
        }
        std::iota(output.begin(), output.end(), 0.0f);
        outputs.push_back(Utils::BorrowTensor(output.data(), output.size()));
        return result;
    }

    std::vector<std::vector<float>> inputs;
    std::vector<float> output = std::vector<float>(6);
    int result = 0;
    int unInits = 0;
};

// Feature f of frame t is 10 * (t + 1) + f.
kaldi::Matrix<float> Frames(int rows, int columns = 2) {
    kaldi::Matrix<float> frames(rows, columns);
    for (int t = 0; t < rows; ++t) {
        std::iota(frames.RowData(t), frames.RowData(t) + columns, 10.0f * (t + 1));
    }
    return frames;
}

std::vector<float> Values(const kaldi::Matrix<float>& matrix) {
    return {matrix.Data(), matrix.Data() + matrix.NumRows() * matrix.NumCols()};
}

TEST(ExternalNnet, TheNpuGetsOneFeatureMajorWindowAndIsGivenBack) {
    const auto computer = std::make_shared<RecordingComputer>();
    kaldi::Matrix<float> out;
    EXPECT_TRUE(ExternalNnet(computer, /*onNpu=*/true, kShape).NnetCompute(Frames(5), out, 3));
    EXPECT_THAT(computer->inputs, ElementsAre(ElementsAre(10, 20, 30, 40, 50, 11, 21, 31, 41, 51)));
    EXPECT_THAT(Values(out), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(computer->unInits, 1);
}

TEST(ExternalNnet, AShortBatchEndsTheWindowAndGetsTheLastRows) {
    const auto computer = std::make_shared<RecordingComputer>();
    kaldi::Matrix<float> out;
    EXPECT_TRUE(ExternalNnet(computer, /*onNpu=*/false, kShape).NnetCompute(Frames(3), out, 1));
    EXPECT_THAT(computer->inputs, ElementsAre(ElementsAre(10, 11), ElementsAre(20, 21), ElementsAre(10, 11),
                                              ElementsAre(20, 21), ElementsAre(30, 31)));
    EXPECT_THAT(Values(out), ElementsAre(4, 5));
}

TEST(ExternalNnet, RefusesWhatDoesNotFitItsShape) {
    const auto computer = std::make_shared<RecordingComputer>();
    ExternalNnet nnet(computer, /*onNpu=*/true, kShape);
    const Testing::LogCapture log;
    kaldi::Matrix<float> out;
    EXPECT_FALSE(nnet.NnetCompute(Frames(6), out, 4));
    EXPECT_TRUE(log.Contains("invalid feature dim(r 6, c 2)"));
    EXPECT_FALSE(nnet.NnetCompute(Frames(5, 3), out, 3));

    computer->result = Utils::kNnetTimeout;
    EXPECT_FALSE(nnet.NnetCompute(Frames(5), out, 3));

    computer->result = 0;
    computer->output.resize(5);
    EXPECT_FALSE(nnet.NnetCompute(Frames(5), out, 3));
    EXPECT_TRUE(log.Contains("nnet compute output size invalid, 20"));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
