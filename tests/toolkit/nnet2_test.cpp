/*
 * Tests nnet2 models on small networks written as text and on stored vectors: reading and writing
 * in full and half precision, refusal of inconsistent components, reuse of rows between batches,
 * evaluation at half the frame rate, and scoring by the online decodable. Helpers build a network
 * text, parse it and run it through a fresh computer, whose result serves as the reference for
 * computers that carry state. The decodable tests share a fixture: they change its model, options
 * or features and then build a new decodable from them. The flag g_skip_frame is global, so it
 * outlives a decodable and has to be reset after each test.
 */
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "support/files.h"
#include "support/test_paths.h"
#include "toolkit/model_support.h"
#include "toolkit/nnet2/decodable_nnet2_online.h"
#include "toolkit/nnet2/elementwise_components.h"
#include "toolkit/nnet2/skip_frame.h"

namespace kaldi::Testing {
namespace {

using namespace nnet2;
using namespace std::string_literals;
using DodazOreduz::Testing::DataPath;
using DodazOreduz::Testing::ReadFile;
using DodazOreduz::Testing::TestDataPath;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string NetworkText(const std::vector<std::string>& components) {
    // The count comes from the list, so an empty list gives a valid network of 0 components.
    std::string text = Concat("<Nnet> <NumComponents> ", components.size(), " <Components> ");
    for (const std::string& component : components) {
        text += component + "\n";
    }
    return text + "</Components> </Nnet> ";
}

// A network of nothing but splices, over one feature.
Nnet Splices(const std::vector<std::string>& contexts) {
    std::vector<std::string> components;
    int dim = 1;
    for (const std::string& context : contexts) {
        components.push_back(Concat("<SpliceComponent> <InputDim> ", dim, " <Context> [ ", context,
                                    " ] <ConstComponentDim> 0 </SpliceComponent>"));
        // Entries are counted by the spaces between them, so a context must have single spaces and
        // none at its ends: "-2 -1 0 1 2" has 4 spaces and multiplies the dimension by 5, and "-3
        // 3" after it gives 10.
        dim *= 1 + std::count(context.begin(), context.end(), ' ');
    }
    return Parse<Nnet>(NetworkText(components), false);
}

Matrix<float> LogOutput(const Nnet& nnet, const MatrixBase<float>& features, bool halfRate = false) {
    Matrix<float> output;
    // A new computer for each call holds no rows from before, which makes this the reference for
    // one that does.
    NnetComputer(nnet).ComputeLogOutput(features, 0, halfRate, &output);
    return output;
}

TEST(Nnet2Model, SampleGivesKaldisLogPosteriorsInEveryForm) {
    const auto model = Parse<Model<AmNnet>>(ReadFile(DataPath("model/final.mdl")));
    const auto features = Parse<Matrix<float>>(ReadFile(TestDataPath("sample/expected/wake_1.feats.mat")));
    const auto expected = Parse<Matrix<float>>(ReadFile(TestDataPath("sample/expected/wake_1.logpost.mat")));
    const auto output = [&](const Model<AmNnet>& form) {
        // RowRange takes a start and a count, so these are the 66 rows from row 46 on.
        return LogOutput(form.acoustic.GetNnet(), features.RowRange(46, 66));
    };
    EXPECT_TRUE(Near(output(model), expected, 1e-3));
    EXPECT_TRUE(Near(output(Parse<Model<AmNnet>>(Serialize(model, false))), expected, 1e-3));
    // Truncation costs each weight up to a thousandth, and log-posteriors reach -46.
    EXPECT_TRUE(Near(output(Parse<Model<AmNnet>>(Serialize(model, true, true), true)), expected, 0.1));
}

TEST(Nnet2Model, HalfPrecisionNarrowsParametersAndPriorsOnly) {
    const auto model = Parse<Model<AmNnet>>(VectorFile("nnet2/activations/model.mdl"));
    const std::string bytes = Serialize(model, true, true);
    // The transition model comes first and in full precision; the marker stands only before the
    // network. Position 0 ties the check to the very start of the bytes.
    EXPECT_EQ(bytes.find(Serialize(model.transitions, true) + "<Half> <Nnet> <NumComponents> \4"), 0u);
    // Serialize puts a two-byte binary header before the priors, which they lack inside a model,
    // so substr(2) drops it.
    EXPECT_THAT(bytes, ::testing::EndsWith("</Nnet> " + Serialize(model.acoustic.Priors(), true, true).substr(2)));

    // The statistics stay in double precision, as the type mark DV shows.
    EXPECT_THAT(bytes, HasSubstr("<ValueSum> DV "));

    const auto half = Parse<Model<AmNnet>>(bytes, true);
    // Narrowing loses something only once: values that came from halves are written back as the
    // same halves.
    EXPECT_TRUE(Serialize(half, true, true) == bytes);
    const auto sums = [](const Model<AmNnet>& form) {
        return Serialize(dynamic_cast<const NonlinearComponent&>(form.acoustic.GetNnet().GetComponent(1)).ValueSum(),
                         true);
    };
    // Comparing the binary forms demands that the sums are equal to the last bit.
    EXPECT_EQ(sums(half), sums(model));

    const std::string text = Serialize(model, false, true);
    // In text the marker is the only difference. The numbers keep all their digits, which is why
    // the full binary model can be rebuilt from this text in the next check.
    EXPECT_EQ(Replaced(text, "<Half> ", ""), VectorFile("nnet2/activations/model.txt"));
    EXPECT_TRUE(Serialize(Parse<Model<AmNnet>>(text, true), true) == VectorFile("nnet2/activations/model.mdl"));
    // The literal starts with a zero byte, so it needs the suffix s: as a plain C string it would
    // end before its first character. The count 0 is written as the size byte 4 and four zero
    // bytes.
    EXPECT_EQ(Serialize(Nnet(), true, true),
              "\0B<Half> <Nnet> <NumComponents> \4\0\0\0\0<Components> </Components> </Nnet> "s);
}

TEST(Nnet2Model, PrecisionMustMatchTheFile) {
    EXPECT_THAT(ErrorOf([] { Parse<Nnet>(NetworkText({}), true); }),
                HasSubstr(R"(Expected token "<Half>", got instead "<Nnet>".)"));
    EXPECT_THAT(ErrorOf([] { Parse<Nnet>("<Half> " + NetworkText({}), false); }),
                HasSubstr(R"(Expected token "<Nnet>", got instead "<Half>".)"));
    // The input ends in the middle of the token, so the error names the token that was expected
    // and not a different one that was found.
    EXPECT_THAT(ErrorOf([] { Parse<Nnet>("<Ha", true); }),
                HasSubstr("Failed to read token [started at file position 0], expected <Half>"));
}

TEST(Nnet2Model, InconsistentComponentsAreRefused) {
    const std::string scale = "<ScaleComponent> <Dim> 2 <Scale> 1 </ScaleComponent>";
    // Each entry breaks one rule. The second scale expects 3 inputs after an output of 2; the
    // affine component has one row of weights but two biases; the permutation names column 1
    // twice; a group has the size -1, although the sizes add up to 2; a context runs downwards;
    // and the context 1 2 does not reach back to the current frame, so its left context would be
    // -1.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"<LstmComponent> </LstmComponent>"}, "Unknown component type LstmComponent"},
        {{"<TanhComponent> <Count> 1 "}, "Expecting token <TanhComponent> or <Dim> but got <Count>"},
        {{scale, Replaced(scale, "2", "3")}, "expects 3 inputs but gets 2"},
        {{Replaced(scale, "2", "2000000000")}, "Invalid parameters"},
        {{"<FixedAffineComponent> <LinearParams> [ 1 2 ] <BiasParams> [ 1 2 ] </FixedAffineComponent>"}, "Invalid"},
        {{"<PermuteComponent> <Reorder> [ 1 1 ] </PermuteComponent>"}, "Invalid"},
        {{"<SumGroupComponent> <Sizes> [ 3 -1 ] </SumGroupComponent>"}, "Invalid"},
        {{"<DctComponent> <Dim> 8 <DctDim> 4 <Reorder> T <DctKeepDim> 2 </DctComponent>"}, "Invalid"},
        {{"<SpliceMaxComponent> <Dim> 1 <Context> [ 1 -1 ] </SpliceMaxComponent>"}, "Invalid"},
        {{"<SpliceMaxComponent> <Dim> 1 <LeftContext> 2000000000 <RightContext> 0 </SpliceMaxComponent>"}, "Invalid"},
        {{"<SpliceMaxComponent> <Dim> 1 <Context> [ 1 2 ] </SpliceMaxComponent>"}, "context is negative"},
    };
    for (const auto& refusal : cases) {
        // The error must come from reading alone, before any features are computed.
        EXPECT_THAT(ErrorOf([&] { Parse<Nnet>(NetworkText(refusal.first), false); }), HasSubstr(refusal.second));
    }
}

TEST(Nnet2Model, DropoutStaysRandomAndKeepsTheMean) {
    const auto nnet = Parse<Nnet>(
        NetworkText({"<DropoutComponent> <Dim> 4000 <DropoutScale> 0.5 <DropoutProportion> 0.25 </DropoutComponent>"}),
        false);
    Matrix<float> ones(1, nnet.InputDim());
    std::fill_n(ones.Data(), ones.NumCols(), 1);
    const Matrix<float> output = LogOutput(nnet, ones);
    // The share of outputs with the given value. The network's output is a logarithm, so exp
    // undoes it before the comparison.
    const auto share = [&](float value) {
        return std::count_if(output.Data(), output.RowData(1),
                             [=](float x) { return std::fabs(std::exp(x) - value) < 1e-5; }) /
               4000.0;
    };
    EXPECT_NEAR(share(0.5f), 0.25, 0.04);
    // A quarter of the values is scaled by 0.5, so the rest must make up for it: 0.25 * 0.5 + 0.75
    // * (0.875 / 0.75) = 1. With 4000 draws the share has a standard deviation of about 0.007, so
    // 0.04 leaves ample room for chance.
    EXPECT_NEAR(share(0.875f / 0.75f), 0.75, 0.04);
}

TEST(NnetComputer, RowsKeptFromEarlierBatchesChangeNoResult) {
    std::mt19937 random(1);
    for (const std::string name : {"tdnn", "mixture", "blocks", "old_fields", "activations"}) {
        const auto model = Parse<Model<AmNnet>>(VectorFile("nnet2/" + name + "/model.mdl"));
        const Nnet& nnet = model.acoustic.GetNnet();
        Matrix<float> stream(1000, nnet.InputDim());
        std::generate(stream.Data(), stream.RowData(stream.NumRows()), [&] { return random() % 200 / 100.0f - 1; });
        NnetComputer computer(nnet);
        Matrix<float> output;
        // One step in eight stays at the same first frame, and the others move on by the frames
        // just computed, so neighbouring batches overlap in their context. The stream's 1000 rows
        // leave 101 after the last possible start, 899, for a batch and its contexts.
        for (int32 first = 0, frames = 0; first < 900; first += random() % 8 == 0 ? 0 : frames) {
            frames = 1 + random() % 12;
            const int32 rows = nnet.LeftContext() + frames + nnet.RightContext();
            // Changes one value inside the window, often in a row that an earlier batch has seen,
            // so a result kept for that row would now be stale.
            stream(first + random() % rows, random() % stream.NumCols()) += 1;
            // The rate changes every 50 frames, so rows kept at one rate are followed by a batch
            // at the other.
            const bool halfRate = computer.SupportsHalfRate() && first / 50 % 2 == 1;
            computer.ComputeLogOutput(stream.RowRange(first, rows), first, halfRate, &output);
            // The reference sees the same rows without any history, so a difference can only come
            // from what the computer kept.
            ASSERT_TRUE(Near(output, LogOutput(nnet, stream.RowRange(first, rows), halfRate), 1e-4))
                << name << " " << first;
        }
    }
}

TEST(HalfRate, HalvesOutputRowsAndContexts) {
    const Nnet nnet = Splices({"-2 -1 0 1 2", "-3 3", "-1 1"});
    std::vector<ChunkInfo> infos;
    // Half rate gives half the frames, rounded down, but at least one row: 9 frames give 4 and 1
    // frame gives 1. The pair of 1 frame stands last because the checks after the loop look at its
    // chunk.
    for (const auto& [frames, rows] : {std::pair{2, 1}, {3, 1}, {9, 4}, {10, 5}, {1, 1}}) {
        // The three splices together need 2 + 3 + 1 frames on each side, hence 12 extra rows.
        nnet.ComputeChunkInfo(frames + 12, true, &infos);
        EXPECT_EQ(infos.back().offsets.size(), rows);
    }
    EXPECT_THAT(infos[3].offsets, ElementsAre(6));
    // Contexts after the first splice are halved and rounded down, so -1 1 becomes -1 0 and output
    // row 6 reads rows 5 and 6.
    EXPECT_THAT(infos[2].offsets, ElementsAre(5, 6));
    EXPECT_THAT(infos[1].offsets, ElementsAre(3, 4, 6, 7));
    // -3 3 becomes -2 1, so row 5 reads 3 and 6, and row 6 reads 4 and 7. The sources are
    // positions among the offsets 3, 4, 6, 7: 0 and 2 for the first row, 1 and 3 for the second.
    EXPECT_THAT(infos[1].sources, ElementsAre(0, 2, 1, 3));
    EXPECT_EQ(infos[0].offsets.front(), 2);
    // The first splice still reads at full rate: offsets 2 to 14 are the 13 rows of 1 frame and
    // its context.
    EXPECT_EQ(infos[0].offsets.back(), 14);
}

TEST(HalfRate, NeedsThePresumedShape) {
    const std::string five = "-2 -1 0 1 2";
    EXPECT_TRUE(SupportsHalfRate(Splices({five, "-2 2", "-3 3", "-2 1"})));
    // The accepted network splices five frames first and then pairs that reach to both sides of
    // the current frame, no further right than left. Each of these departs from that in one place:
    // a first splice of three, a second of five, a pair that reaches further right, one wholly to
    // the left, one that ends at 0, and a splice of three entries.
    const std::vector<std::string> others[] = {{"-1 0 1", "-2 2"}, {five, five},   {five, "-1 2"},
                                               {five, "-2 -1"},    {five, "-3 0"}, {five, "-2 0 2"}};
    for (const auto& contexts : others) {
        EXPECT_FALSE(SupportsHalfRate(Splices(contexts))) << contexts.back();
    }
}

class Nnet2Decodable : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so the flag can't leak into the tests that
    // follow.
    ~Nnet2Decodable() override { g_skip_frame = false; }

    // Builds from what the members hold at the time of the call, so a test changes them first. The
    // braces construct the result in place, without a copy or a move.
    DecodableNnet2Online Make() { return {mModel.acoustic, mModel.transitions, mOptions, &mFeatures}; }

    Matrix<float> Scores() {
        DecodableNnet2Online decodable = Make();
        Matrix<float> scores;
        ReadScores(&decodable, mModel.transitions, decodable.NumFramesReady(), &scores);
        return scores;
    }

    // What the posterior `probability` scores for transition id 1.
    float ScoreOf(float probability) const {
        // A score is the scaled logarithm of posterior over prior. The factor 0.1 must agree with
        // the acoustic scale in mOptions, which the tests leave at its default.
        return 0.1f * std::log(probability / mModel.acoustic.Priors()(mModel.transitions.TransitionIdToPdf(1)));
    }

    Model<AmNnet> mModel = Parse<Model<AmNnet>>(VectorFile("nnet2/tdnn/model.mdl"));
    MatrixFeatures mFeatures{Parse<Matrix<float>>(VectorFile("nnet2/tdnn/input.mat"))};
    const Matrix<float> mFullRate = Parse<Matrix<float>>(VectorFile("nnet2/tdnn/loglikes.mat"));
    DecodableNnet2OnlineOptions mOptions;
};

// With even contexts, a half-rate row is the full-rate row of its first frame.
TEST_F(Nnet2Decodable, SkipFrameServesTwoFramesWithEachRow) {
    g_skip_frame = true;
    // A batch of 7 covers 6 frames, and one of 1 covers 2, so every batch starts at an even frame.
    for (const int32 batch : {10, 7, 1}) {
        mOptions.max_nnet_batch_size = batch;
        const Matrix<float> scores = Scores();
        for (int32 frame = 0; frame < mFullRate.NumRows(); ++frame) {
            // Clearing the lowest bit gives the even frame of each pair: 4 and 5 both compare with
            // row 4.
            ASSERT_TRUE(Near(scores.RowRange(frame, 1), mFullRate.RowRange(frame & ~1, 1), 1e-4))
                << batch << " " << frame;
        }
    }
}

TEST_F(Nnet2Decodable, SkipFrameLeavesOtherShapesAtFullRate) {
    // A right context one frame longer than the left rules out half rate. The network's values
    // change as well, so the reference is computed anew instead of taken from mFullRate.
    mModel = Parse<Model<AmNnet>>(Replaced(VectorFile("nnet2/tdnn/model.txt"), "[ -2 2 ]", "[ -1 2 ]"));
    const Matrix<float> expected = Scores();
    g_skip_frame = true;
    EXPECT_TRUE(Near(Scores(), expected, 0));
}

TEST_F(Nnet2Decodable, SkipFrameMayBeToggledAtAnyTime) {
    std::atomic<bool> done{false};
    std::thread toggler([&done] {
        while (!done) {
            g_skip_frame = !g_skip_frame;
        }
    });
    // A batch of 4 covers 4 frames at either rate, so batches start at even frames however the
    // flag flips, and the pairs below stay aligned.
    mOptions.max_nnet_batch_size = 4;
    for (int round = 0; round < 20; ++round) {
        const Matrix<float> scores = Scores();
        for (int32 frame = 0; frame < mFullRate.NumRows(); ++frame) {
            // Each batch may run at either rate, so both rows are right. The check must not return
            // from the test: destroying a thread that was not joined would end the whole program.
            EXPECT_TRUE(Near(scores.RowRange(frame, 1), mFullRate.RowRange(frame, 1), 1e-4) ||
                        Near(scores.RowRange(frame, 1), mFullRate.RowRange(frame & ~1, 1), 1e-4));
        }
    }
    done = true;
    toggler.join();
}

TEST_F(Nnet2Decodable, ExternalComputationReplacesTheModelAtFullRate) {
    mOptions.use_ext_compute = true;
    EXPECT_TRUE(Near(Scores(), mFullRate, 1e-4)) << "an empty function leaves the model in use";

    g_skip_frame = true;
    mOptions.max_nnet_batch_size = 10;
    mOptions.ext_compute_func = [this](Matrix<float>& features, Matrix<float>& posteriors, int rows) {
        // The matrix arrives empty, so the function has to give it its size.
        EXPECT_EQ(posteriors.NumRows(), 0);
        posteriors = LogOutput(mModel.acoustic.GetNnet(), features);
        EXPECT_EQ(posteriors.NumRows(), rows);
        // The function must answer with posteriors, not their logarithms; the decodable takes the
        // logarithm itself.
        std::for_each(posteriors.Data(), posteriors.RowData(rows), [](float& x) { x = std::exp(x); });
        posteriors.Resize(std::min(rows, 3), posteriors.NumCols(), kUndefined);  // a short answer shortens the batch
        return true;
    };
    EXPECT_TRUE(Near(Scores(), mFullRate, 1e-4));
}

TEST_F(Nnet2Decodable, FailedExternalBatchGetsFloorScores) {
    int calls = 0;
    mOptions.max_nnet_batch_size = 5;
    mOptions.use_ext_compute = true;
    mOptions.ext_compute_func = [&](Matrix<float>&, Matrix<float>& posteriors, int rows) {
        ++calls;
        // Three ways to fail in turn: call 1 returns false, call 2 gives no rows and call 3 gives
        // one column too few. Only call 4 is a full answer.
        posteriors.Resize(calls == 2 ? 0 : rows, mModel.acoustic.NumPdfs() - (calls == 3));
        std::fill(posteriors.Data(), posteriors.RowData(posteriors.NumRows()), 0.5f);
        return calls != 1;
    };
    DecodableNnet2Online decodable = Make();
    for (int32 frame = 0; frame < 20; ++frame) {
        // Batches of 5 put the three failures on frames 0 to 14, which score as if the posterior
        // were 1e-20; frames 15 to 19 get the 0.5.
        EXPECT_NEAR(decodable.LogLikelihood(frame, 1), ScoreOf(frame < 15 ? 1e-20f : 0.5f), 1e-5) << frame;
    }
    // One call for each batch: a failed one is not tried again when its other frames are read.
    EXPECT_EQ(calls, 4);
}

TEST_F(Nnet2Decodable, PriorThatHalfPrecisionLostScoresLikeTheSmallestHalf) {
    float& prior = mModel.acoustic.Priors()(0);
    // 2 to the power of -24 is the smallest positive number in half precision; anything much
    // smaller becomes 0 there. A prior of 0 must count as this value, since dividing by it would
    // give infinity.
    prior = 0x1p-24f;
    const Matrix<float> expected = Scores();
    prior = 0;
    EXPECT_TRUE(Near(Scores(), expected, 0));
}

TEST_F(Nnet2Decodable, RefusesWhatDoesNotFit) {
    EXPECT_THAT(ErrorOf([&] { Make().NumFramesNnetComputed(); }),
                HasSubstr("NumFramesNnetComputed() not implemented for this decodable type."));
    // 45 frames are ready, so the last valid frame is 44; transition ids start at 1 and end at
    // NumIndices.
    EXPECT_THAT(ErrorOf([&] { Make().LogLikelihood(mFeatures.ready, 1); }), HasSubstr("45 are ready"));
    EXPECT_THAT(ErrorOf([&] { Make().LogLikelihood(0, Make().NumIndices() + 1); }), HasSubstr("Transition id"));
    // From here on each fault stays in place when the next is added, so the order of the steps
    // matters: the newest fault must be reported before the older ones. The constructor thus
    // checks the pdf counts first, then the priors, then the feature dimension and the batch size
    // last.
    mOptions.max_nnet_batch_size = 0;
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("max_nnet_batch_size"));
    mFeatures.rows.Resize(5, 40);
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("got 40 but network expects 43 (models that need i-vectors"));
    mModel.acoustic.Priors()(0) = -1;
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("invalid prior"));
    mModel.acoustic.Priors().Resize(37);
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("38 network outputs and 37 priors"));
    mModel.acoustic.Priors().Resize(0);
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("Priors in neural network not set up"));
    mModel.transitions = Parse<TransitionModel>(VectorFile("hmm/chain/transition_model.bin"));
    EXPECT_THAT(ErrorOf([&] { Make(); }), HasSubstr("31 pdfs, 38 network outputs"));
}

}  // namespace
}  // namespace kaldi::Testing
