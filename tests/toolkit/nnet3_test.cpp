/*
 * Tests nnet3 networks on one-feature models written as text, whose values can be worked out by
 * hand, and the looped online decodable on a stored recurrent model. The text models cover
 * descriptors, old records and refusals. The decodable computes in chunks and has two modes: by
 * default a request for a score computes the chunk it needs, but after a call to NnetComputing
 * that method alone computes, and chunks are kept until DeleteLogs drops them. The second mode
 * lets one thread compute while another reads.
 */
#include <chrono>
#include <thread>

#include "toolkit/model_support.h"
#include "toolkit/nnet3/decodable_online_looped.h"

namespace kaldi::Testing {
namespace {

using namespace nnet3;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A model over one feature, whose nodes may use the component "copy".
std::string ModelText(const std::string& nodes, const std::string& copy = "<NoOpComponent> <Dim> 1 </NoOpComponent>") {
    // The blank line ends the node lines. Both contexts are stored as 0 whatever the nodes need,
    // since the reader works them out from the network.
    return "<Nnet3> \ninput-node name=input dim=1\n" + nodes + "\n\n<NumComponents> 1 <ComponentName> copy " + copy +
           " </Nnet3> <LeftContext> 0 <RightContext> 0 <Priors> [ ]";
}

// The node "x" with the given input, as the output.
std::string NodeX(const std::string& input) {
    return "component-node name=x component=copy input=" + input + "\noutput-node name=output input=x";
}

// The first outputs for the input 100 + t, which is fed frame by frame.
std::vector<float> FirstOutputs(const std::string& text) {
    const auto model = Parse<AmNnetSimple>(text, false);
    NnetComputer computer(model.GetNnet(), model.Plan());
    std::vector<float> outputs;
    // Starts early by the left context and goes on past time 3 by the right one, so the outputs
    // are those of times 0 to 3. Until the context is filled, Advance gives no rows.
    for (int32 time = -model.LeftContext(); time < 4 + model.RightContext(); ++time) {
        float frame = 100 + time;
        const SubMatrix<float> rows = computer.Advance(SubMatrix<float>(&frame, 1, 1, 1));
        outputs.insert(outputs.end(), rows.Data(), rows.RowData(rows.NumRows()));
    }
    return outputs;
}

// The binary model with its network in half precision.
std::string ToHalf(const std::string& model) {
    std::istringstream in(model);
    std::ostringstream out;
    const size_t network = model.find("<Nnet3>");
    // The stream's position drives the loop: a step takes either one byte or a whole matrix or
    // vector, and tellg says where the next one begins.
    for (size_t at = 0; at < model.size(); at = in.tellg()) {
        out << (at == network ? "<Half> " : "");
        // Only records after the network's start are narrowed, so the transition model stays as it
        // was. The match takes in the size byte of the count after the type mark, so the letters
        // alone are not enough.
        if (at > network && model.compare(at, 4, "FM \4") == 0) {
            Matrix<float> matrix;
            matrix.Read(in, true);
            matrix.Write(out, true, true);
        } else if (at > network && model.compare(at, 4, "FV \4") == 0) {
            Vector<float> vector;
            vector.Read(in, true);
            vector.Write(out, true, true);
        } else {
            // All else is copied byte by byte, including statistics in double precision.
            out.put(static_cast<char>(in.get()));
        }
    }
    return out.str();
}

TEST(Nnet3Computer, ValuesExistFromTheEarliestTimeThatTheirInputDoes) {
    // The input at time t is 100 + t. In the first case x at time 2 is 102 plus x at time 0, so
    // 202, and the values before have nothing to add. In the third x begins as 100 and 201 at
    // times -2 and -1, which makes 102 + 201 = 303 at time 0. Failover lacks the input two frames
    // back until time 2 and negates the current one until then. Round acts on the time before
    // Offset does, so time 2 reads the input of time 1, while odd times take the constant.
    const std::pair<std::string, std::vector<float>> cases[] = {
        {"Sum(input, IfDefined(Offset(x, -2)))", {100, 101, 202, 204}},
        // The sum begins at time 0, the first whose input exists.
        {"Sum(Offset(input, -1), IfDefined(Offset(x, -1)))", {99, 199, 300, 402}},
        // Here it begins at time -2.
        {"Sum(Offset(input, 2), IfDefined(Offset(x, -1)))", {303, 406, 510, 615}},
        {"Failover(Offset(input, -2), Scale(-1, input))", {-100, -101, 100, 101}},
        {"Sum(input, IfDefined(Offset(input, 3)))", {203, 205, 207, 209}},
        {"Switch(Round(Offset(input, -1), 2), Const(7, 1))", {99, 7, 101, 7}},
    };
    for (const auto& [descriptor, expected] : cases) {
        EXPECT_EQ(FirstOutputs(ModelText(NodeX(descriptor))), expected) << descriptor;
    }
}

TEST(Nnet3Model, ReadsOldRecordsAndLooseLines) {
    // Twice the input plus 1: 100 gives 201. The record ends with its opening token, which the
    // reader has to accept as the end.
    const std::string affine =
        "<NaturalGradientAffineComponent> <LearningRate> 1 <LinearParams> [ 2 ] <BiasParams> [ 1 ] <IsGradient> F "
        "<NaturalGradientAffineComponent>";
    // Comments, carriage returns and spaces around a descriptor must not change the network.
    EXPECT_THAT(FirstOutputs(ModelText("# a comment\r\n" + NodeX(" input # another\r") + "\r", affine)),
                ElementsAre(201, 203, 205, 207));
    const std::string normalize =
        "<NormalizeComponent> <Dim> 1 <ValueAvg> [ ] <DerivAvg> [ ] <Count> 0 </NormalizeComponent>";
    // A single value divided by its own root mean square is 1, whatever the input.
    EXPECT_THAT(FirstOutputs(ModelText(NodeX("input"), normalize)), ::testing::Each(::testing::FloatEq(1)));
}

TEST(Nnet3Model, RefusesWhatCannotBeRun) {
    std::string deep = "input";
    // 100 levels of nesting go beyond what the descriptor parser accepts; the descriptor is
    // otherwise well formed.
    for (int i = 0; i < 100; ++i) {
        deep = "IfDefined(" + deep + ")";
    }
    const std::string plain = ModelText(NodeX("input"));
    // Among the less obvious entries: the component has dimension 1, so two appended inputs don't
    // fit; the dim range covers column 1 of an input that has only column 0; an x that needs its
    // own earlier value without IfDefined around it can never start, nor can one whose IfDefined
    // encloses the whole sum; and the two nested offsets add up to 800 frames.
    const std::pair<std::string, std::string> cases[] = {
        {"<Half> " + plain, R"(Expected token "<Nnet3>", got instead "<Half>".)"},
        {Replaced(plain, "\n", "x\n"), "Expected newline in config file, got x"},
        {ModelText(NodeX("input"), "<TimeHeightConvolutionComponent> "),
         "Unknown component type TimeHeightConvolutionComponent"},
        {ModelText(NodeX("input"), "<TanhComponent> </TanhComponent>"), "lacks its field <Dim>"},
        {ModelText(NodeX("input"), "<PermuteComponent> <ColumnMap> [ 1 ] </PermuteComponent>"), "Invalid parameters"},
        {ModelText("input-node name=ivector dim=1\n" + NodeX("Sum(input, ReplaceIndex(ivector, t, 0))")),
         "i-vectors are not supported"},
        {ModelText(NodeX("Append(input, input)")), "does not take 2 inputs"},
        {ModelText(NodeX("Sum(input, Const(1, 2))")), "Invalid descriptor"},
        {ModelText(NodeX("Round(input, 0)")), "Invalid descriptor"},
        {ModelText(NodeX(deep)), "Invalid descriptor"},
        {ModelText(NodeX("output")), "no node output to read"},
        {ModelText("dim-range-node name=r input-node=input dim-offset=1 dim=1\n" + NodeX("r")), "range beyond"},
        {ModelText(NodeX("Const(1, 1)")), "must depend on the input"},
        {ModelText(NodeX("Sum(input, IfDefined(x))")), "x cannot be computed without itself"},
        {ModelText(NodeX("Sum(input, Offset(x, -1))")), "x cannot be computed without itself"},
        {ModelText(NodeX("Sum(input, IfDefined(Offset(x, 1)))")), "backward recurrence"},
        {ModelText(NodeX("IfDefined(Sum(input, Offset(x, -1)))")), "without a beginning"},
        {ModelText(NodeX("Offset(Offset(input, -400), -400)")), "exceeds 500 frames"},
    };
    for (const auto& refusal : cases) {
        EXPECT_THAT(ErrorOf([&] { Parse<AmNnetSimple>(refusal.first, false); }), HasSubstr(refusal.second));
    }
    EXPECT_THAT(ErrorOf([&] { Parse<AmNnetSimple>(plain, true); }),
                HasSubstr(R"(Expected token "<Half>", got instead "<Nnet3>".)"));
}

TEST(Nnet3Model, HalfPrecisionReachesEveryRecord) {
    for (const std::string name : {"nnet3/assorted/", "nnet3/tdnn/", "nnet3/tdnn_lstm/", "nnet3/tdnnf/"}) {
        const std::string half = ToHalf(VectorFile(name + "model.mdl"));
        const auto model = Parse<Model<AmNnetSimple>>(half, true);
        const DecodableNnetSimpleLoopedInfo info({}, model.acoustic);
        MatrixFeatures features(Parse<Matrix<float>>(VectorFile(name + "input.mat")));
        DecodableAmNnetLoopedOnline decodable(model.transitions, info, &features, nullptr);
        Matrix<float> scores;
        ReadScores(&decodable, model.transitions, features.ready, &scores);
        // The reference comes from the full-precision model, so the tolerance has to allow for
        // what narrowing costs.
        EXPECT_TRUE(Near(scores, Parse<Matrix<float>>(VectorFile(name + "loglikes.mat")), 0.01)) << name;

        // The network's reader takes a whole model file too.
        EXPECT_EQ(Parse<Nnet>(half, true).Nodes().size(), model.acoustic.GetNnet().Nodes().size());
    }
}

// 67 frames, in chunks of 20 with a right context of 10.
class Nnet3Decodable : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: the info needs the model, and the
    // decodable needs the model, the info and the features. Moving one would hand an unbuilt
    // object to the next.
    const Model<AmNnetSimple> mModel = Parse<Model<AmNnetSimple>>(VectorFile("nnet3/tdnn_lstm/model.mdl"));
    const Matrix<float> mExpected = Parse<Matrix<float>>(VectorFile("nnet3/tdnn_lstm/loglikes.mat"));
    const DecodableNnetSimpleLoopedInfo mInfo{{}, mModel.acoustic};
    MatrixFeatures mFeatures{Parse<Matrix<float>>(VectorFile("nnet3/tdnn_lstm/input.mat"))};
    DecodableAmNnetLoopedOnline mDecodable{mModel.transitions, mInfo, &mFeatures, nullptr};
    Matrix<float> mScores;
};

TEST_F(Nnet3Decodable, NormalModeKeepsOneChunkAndCountsNoFrames) {
    // A chunk needs its 20 frames and 10 more. Frame 19 is in the first chunk and needs 30; frame
    // 20 is in the second and needs 50, so 49 is one too few.
    mFeatures.ready = 49;
    // While the input has not ended, a chunk must wait for its real right context.
    mFeatures.finished = false;
    mDecodable.LogLikelihood(19, 1);
    EXPECT_THAT(ErrorOf([&] { mDecodable.LogLikelihood(20, 1); }),
                HasSubstr("Attempt to access frame past the end of the available input"));
    mFeatures.ready = 50;
    mDecodable.LogLikelihood(20, 1);
    // The second chunk has replaced the first, so reading can't go back.
    EXPECT_THAT(ErrorOf([&] { mDecodable.LogLikelihood(19, 1); }), HasSubstr("not among"));
    EXPECT_EQ(mDecodable.NumFramesNnetComputed(), 0);
}

TEST_F(Nnet3Decodable, ExternalModeRetainsChunksUntilTheyAreDropped) {
    // One frame short of the first chunk: the call computes nothing, but it still switches the
    // mode, so the later request for frame 0 fails although its input is there by then.
    mFeatures.ready = 29;
    mFeatures.finished = false;
    mDecodable.NnetComputing();
    EXPECT_EQ(mDecodable.NumFramesNnetComputed(), 0);
    mFeatures.ready = 67;
    EXPECT_THAT(ErrorOf([&] { mDecodable.LogLikelihood(0, 1); }), HasSubstr("not among")) << "the mode has changed";

    // 67 frames are enough for two chunks, which need 30 and 50. The third needs 70, so further
    // calls add nothing until the input is declared finished.
    for (const int32 computed : {20, 40, 40}) {
        mDecodable.NnetComputing();
        EXPECT_EQ(mDecodable.NumFramesNnetComputed(), computed);
    }
    mDecodable.DeleteLogs(0);
    ReadScores(&mDecodable, mModel.transitions, 25, &mScores);
    mDecodable.DeleteLogs(25);
    EXPECT_THAT(ErrorOf([&] { mDecodable.LogLikelihood(24, 1); }), HasSubstr("not among"));
    // DeleteLogs counts from the oldest frame still kept: 40 computed less 25 dropped leaves 15.
    // The refused call must drop nothing, as frames 25 to 39 are read next.
    EXPECT_THAT(ErrorOf([&] { mDecodable.DeleteLogs(16); }), HasSubstr("Cannot drop 16 of 15"));
    ReadScores(&mDecodable, mModel.transitions, 40, &mScores);
    mDecodable.DeleteLogs(15);

    mFeatures.finished = true;
    // Once the input has ended, the missing right context no longer holds a chunk back, and the
    // last one has just 7 frames.
    for (const int32 computed : {60, 67, 67}) {
        mDecodable.NnetComputing();
        EXPECT_EQ(mDecodable.NumFramesNnetComputed(), computed);
    }
    ReadScores(&mDecodable, mModel.transitions, 67, &mScores);
    EXPECT_TRUE(Near(mScores, mExpected, 1e-4));
}

TEST_F(Nnet3Decodable, OneThreadComputesWhileAnotherReads) {
    std::thread computing([this] {
        // Four chunks cover all 67 frames: 20 + 20 + 20 + 7.
        for (int chunk = 0; chunk < 4; ++chunk) {
            mDecodable.NnetComputing();
        }
    });
    // If the scores never come, the loop ends after a minute and the comparison fails, instead of
    // the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mScores.NumRows() < mExpected.NumRows() && std::chrono::steady_clock::now() < deadline) {
        const int32 before = mScores.NumRows();
        ReadScores(&mDecodable, mModel.transitions, mDecodable.NumFramesNnetComputed(), &mScores);
        // Drops exactly the frames that were just read. Frames that the other thread finished
        // since then stay for the next round.
        mDecodable.DeleteLogs(mScores.NumRows() - before);
    }
    computing.join();
    EXPECT_TRUE(Near(mScores, mExpected, 1e-4));
}

TEST_F(Nnet3Decodable, RefusesWhatDoesNotFit) {
    MatrixFeatures other(Matrix<float>(1, 9));
    const auto error = [&](const TransitionModel& transitions, MatrixFeatures* features, MatrixFeatures* ivectors) {
        return ErrorOf([&] { DecodableAmNnetLoopedOnline(transitions, mInfo, features, ivectors); });
    };
    EXPECT_THAT(error(mModel.transitions, &other, nullptr),
                HasSubstr("Input feature dimension mismatch: got 9 but network expects 8"));
    // The i-vectors are refused for their dimension alone, since the features given with them fit.
    EXPECT_THAT(error(mModel.transitions, &mFeatures, &other), HasSubstr("Ivector feature dimension mismatch: got 9"));
    EXPECT_THAT(error(Parse<TransitionModel>(VectorFile("hmm/chain/transition_model.bin")), &mFeatures, nullptr),
                HasSubstr("31 pdfs, 38 network outputs"));
}

}  // namespace
}  // namespace kaldi::Testing
