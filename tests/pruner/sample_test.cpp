// The resource of the sample model, and the example program that makes it.

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <tuple>

#include "job_fixture.h"
#include "model_conversion.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"
#include "toolkit/model_support.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/am_nnet.h"

namespace DodazOreduz::Testing {
namespace {

using kaldi::nnet2::AffineTransform;
using Model = kaldi::Testing::Model<kaldi::nnet2::AmNnet>;
using Values = std::vector<double>;

// Checks the sample model's resource against the trained model, and the example program against
// the library. RowsOf and After build the layers expected from the trained network, and
// AreQuantised compares them with the file's fixed-point words. Spells searches the file's graph
// for the phrase. SampleJob points the inherited job at the sample's resources and can also run
// the program as a process of its own, so that both outputs can be compared byte for byte. The
// layout here stands for four hidden layers of 256 rows, with the input widths listed.
const DspLayout kSampleLayout = {DspLayout::kHidden, 256, {215, 512, 512, 512}};

// Within half a step, and what printing seven digits and single precision add.
testing::AssertionResult AreQuantised(const Numbers& words, int fractionBits, const Values& expected) {
    if (words.size() != expected.size()) {
        return testing::AssertionFailure() << words.size() << " values for " << expected.size();
    }
    const double step = std::ldexp(1, -fractionBits);
    for (size_t i = 0; i < words.size(); ++i) {
        // With 10 fraction bits a step is 1/1024, so an expected 1 may be off by about 0.00049 for
        // rounding plus 0.00002 for print and float error. A saturated word fails here once it is
        // further off than that.
        if (std::abs(words[i] * step - expected[i]) > step / 2 + 1e-5 * (1 + std::abs(expected[i]))) {
            return testing::AssertionFailure() << "value " << i << " is " << words[i] * step << ", not " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

// Weights lie row after row with no gaps, one bias to a row, so the row width is weights.size() /
// biases.size().
struct Layer {
    Values weights;
    Values biases;
};

Layer RowsOf(const AffineTransform& affine, const Numbers& rows) {
    Layer layer;
    for (const int64_t row : rows) {
        // Copied row by row, because a Kaldi matrix may pad its rows in memory. The result follows
        // the order of rows, not that of the matrix.
        const float* weights = affine.LinearParams().RowData(row);
        layer.weights.insert(layer.weights.end(), weights, weights + affine.InputDim());
        layer.biases.push_back(affine.BiasParams()(row));
    }
    return layer;
}

// One layer that does the work of first and then second: weights are second times first, biases
// are second's plus second's weights times first's biases. If first is 2x + 3 and second is 5y +
// 1, the result is 10x + 16. dim serves as both sides of first, which must therefore be square.
// The sums run in double, so their own error stays far below a quantisation step.
Layer After(const AffineTransform& first, const Layer& second) {
    const int dim = first.InputDim();
    Layer both{Values(second.weights.size()), second.biases};
    for (size_t row = 0; row < second.biases.size(); ++row) {
        for (int k = 0; k < dim; ++k) {
            const double weight = second.weights[row * dim + k];
            both.biases[row] += weight * first.BiasParams()(k);
            for (int column = 0; column < dim; ++column) {
                both.weights[row * dim + column] += weight * first.LinearParams()(k, column);
            }
        }
    }
    return both;
}

// Whether a path from state 0 goes through just these phones and puts out just this word.
bool Spells(const DspFile& file, const kaldi::TransitionModel& model, const std::vector<int32_t>& phones, int word) {
    using Point = std::tuple<int64_t, size_t, bool>;  // State, phones done, word put out.
    std::set<Point> seen;
    // A depth-first search with its own stack. It succeeds as soon as all phones are done and the
    // word is out, whether or not that state is a final one.
    for (std::vector<Point> open = {{0, 0, false}}; !open.empty();) {
        const auto [state, done, said] = open.back();
        open.pop_back();
        if (done == phones.size() && said) {
            return true;
        }
        for (const Numbers& arc : file.states.at(state)) {
            const int64_t id = arc[1];
            // An arc with id 0 uses no phone. Other arcs must belong to the next phone expected,
            // and self loops are passed over as they bring the path no further. The size test
            // comes first to keep phones[done] in range; triples count from 0 but transition
            // states from 1.
            const bool fits =
                id == 0 || (done < phones.size() && !model.IsSelfLoop(id) &&
                            file.triples.at(model.TransitionIdToTransitionState(id) - 1)[0] == phones[done]);
            if (fits && (arc[2] == 0 || (arc[2] == word && !said))) {
                // A phone has several states, so it counts as done only on the transition that
                // enters its final state. The word may come out once, on any arc of the path.
                const Point next = {arc[0], done + (id != 0 && model.IsFinal(id) ? 1 : 0), said || arc[2] != 0};
                // Without this the search would run round a cycle of arcs with id 0 for ever.
                if (seen.insert(next).second) {
                    open.push_back(next);
                }
            }
        }
    }
    return false;
}

class SampleJob : public PrunerJob {
protected:
    SampleJob() {
        mRequest.resPath = BuildPath("resources/condict");
        mRequest.acousticModelPath = BuildPath("resources/mdl/kws1/acoustic.mdl");
        Set({Asr::kFeatureHiddenLayers});
    }

    // The exit status; standard error is left in mErrors.
    int RunExample(const std::string& arguments) {
        // Has to live until std::system returns, as the child process inherits the environment.
        const ScopedEnv log("DODAZ_ASR_LOG", nullptr);
        // The caller's arguments come after the defaults, so a test can give its own --resources
        // or --out, and the later one counts.
        const std::string command = ProgramCommand("bin/prune") + " --resources '" + BuildPath("resources") +
                                    "' --out '" + mDir / "out" + "' " + arguments + " >/dev/null 2>'" +
                                    mDir / "errors'";
        const int status = std::system(command.c_str());
        mErrors = ReadFile(mDir / "errors");
        // -1 cannot be mistaken for an exit status, which is 0 to 255; it stands for a program
        // ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string mErrors;
};

// Sums whose small terms single precision loses when a large term comes first: the fold must not depend on the order
// in which a processor's kernel adds.
TEST(Fold, EachWeightIsTheExactSumRounded) {
    // Near 1e8 neighbouring floats are 8 apart, so 1e8 + 1 - 1e8 summed in single precision from
    // the left gives 0. The exact sums are 1 for the first row and 3 for the second, whose middle
    // weight is 3. The biases are 0.25 + 0.5 and 3 * 0.25, both 0.75.
    kaldi::nnet2::FixedAffineComponent first;
    first.LinearParams().Resize(3, 1);
    first.LinearParams()(0, 0) = 1e8;
    first.LinearParams()(1, 0) = 1;
    first.LinearParams()(2, 0) = -1e8;
    first.BiasParams() = kaldi::Vector<float>(std::vector<float>{1e8, 0.25, -1e8});
    kaldi::nnet2::AffineComponent second;
    second.LinearParams().Resize(2, 3);
    for (int k = 0; k < 3; ++k) {
        second.LinearParams()(0, k) = 1;
        second.LinearParams()(1, k) = k == 1 ? 3 : 1;
    }
    second.BiasParams() = kaldi::Vector<float>(std::vector<float>{0.5, 0});

    Tools::FoldInto(first, second);
    ASSERT_EQ(second.LinearParams().NumRows(), 2);
    ASSERT_EQ(second.LinearParams().NumCols(), 1);
    EXPECT_EQ(second.LinearParams()(0, 0), 1);
    EXPECT_EQ(second.LinearParams()(1, 0), 3);
    EXPECT_EQ(second.BiasParams()(0), 0.75);
    EXPECT_EQ(second.BiasParams()(1), 0.75);
}

// Against the model as it was trained, whose fixed affine layer the resource assembly has to fold in.
TEST_F(SampleJob, TheNetworkIsTheTrainedOneForTheKeptPdfs) {
    const DspFile file = ParseDspFile(Run(), kSampleLayout);
    const std::string bytes = ReadFile(DataPath("model/final.mdl"));
    const auto trained = kaldi::Testing::Parse<Model>(bytes);
    std::vector<const AffineTransform*> affine;
    for (int i = 0; i < trained.acoustic.GetNnet().NumComponents(); ++i) {
        // The cast to the shared base also finds the fixed affine layer, so the six are that one,
        // four hidden layers and the output layer.
        if (const auto* layer = dynamic_cast<const AffineTransform*>(&trained.acoustic.GetNnet().GetComponent(i))) {
            affine.push_back(layer);
        }
    }
    ASSERT_EQ(affine.size(), 6U);

    Numbers allRows(256);
    std::iota(allRows.begin(), allRows.end(), 0);
    for (size_t i = 0; i < file.hidden.size(); ++i) {
        const Layer own = RowsOf(*affine[i + 1], allRows);
        // The file's first hidden layer already contains the fixed layer, so it is compared with
        // the two combined; the others shift by one index.
        const Layer layer = i == 0 ? After(*affine[0], own) : own;
        EXPECT_TRUE(AreQuantised(file.hidden[i].weights, i == 0 ? 11 : 12, layer.weights)) << i;
        EXPECT_TRUE(AreQuantised(file.hidden[i].biases, file.hidden[i].biasBits, layer.biases)) << i;
    }

    const Numbers kept = PdfsOf(ReadFile(Work("unpruned_fst/HCLG.txt")), DataPath("model/final.mdl"));
    EXPECT_LT(kept.size(), 1480U / 2);
    const Layer output = RowsOf(*affine.back(), kept);
    EXPECT_TRUE(AreQuantised(file.output.weights, 10, output.weights));
    EXPECT_TRUE(AreQuantised(file.output.biases, 23, output.biases));

    const std::string scalesToken = "<Scales> ";
    // Starts the stream just behind the token, where the binary vector begins.
    std::istringstream scalesRecord(bytes.substr(bytes.find(scalesToken) + scalesToken.size()));
    kaldi::Vector<float> allScales;
    allScales.Read(scalesRecord, true);
    Values scales, logPriors;
    for (const int64_t pdf : kept) {
        scales.push_back(allScales(pdf));
    }
    for (const int64_t row : file.pdfs) {
        // A row of the file becomes a trained pdf through kept before the prior is looked up.
        logPriors.push_back(-std::log(trained.acoustic.Priors()(kept.at(row))));
    }
    EXPECT_TRUE(AreQuantised(file.scales, 13, scales));
    EXPECT_TRUE(AreQuantised(file.logPriors, 9, logPriors));
}

TEST_F(SampleJob, TheGraphSpellsThePhraseWithTheTrainedTransitions) {
    const DspFile file = ParseDspFile(Run(), kSampleLayout);
    kaldi::TransitionModel trained;
    kaldi::TransitionModel pruned;
    kaldi::ReadKaldiObject(DataPath("model/final.mdl"), &trained);
    kaldi::ReadKaldiObject(Work("reordered_acoustic.txt"), &pruned);

    const Numbers kept = PdfsOf(ReadFile(Work("unpruned_fst/HCLG.txt")), DataPath("model/final.mdl"));
    ASSERT_EQ(file.triples.size(), static_cast<size_t>(pruned.NumTransitionStates()));
    for (int id = 1; id <= pruned.NumTransitionIds(); ++id) {
        const Numbers& triple = file.triples[pruned.TransitionIdToTransitionState(id) - 1];
        const int64_t pdf = kept.at(triple[1]);
        // The pruned model numbers pdfs by row, so the trained state is found by phone, HMM state
        // and the pdf that kept gives back. The pdf appears twice because the forward and the
        // self-loop transition share it.
        const int state = trained.TupleToTransitionState(triple[0], pruned.TransitionIdToHmmState(id), pdf, pdf);
        const int trainedId = trained.PairToTransitionId(state, pruned.TransitionIdToTransitionIndex(id));
        ASSERT_NEAR(pruned.GetTransitionLogProb(id), trained.GetTransitionLogProb(trainedId), 1e-5) << id;
    }

    std::vector<int32_t> phones = mRequest.phoneIds[0];
    ASSERT_EQ(file.targets.size(), 1U);
    const Numbers& target = file.targets[0];
    EXPECT_EQ(Numbers(target.begin() + 1, target.end()), Numbers(phones.begin(), phones.end()));
    EXPECT_TRUE(Spells(file, pruned, phones, target[0]));
    // Another word, and below it two phones exchanged, must not be found; otherwise the success
    // above would say little.
    EXPECT_FALSE(Spells(file, pruned, phones, target[0] + 1));
    std::swap(phones[2], phones[4]);
    EXPECT_FALSE(Spells(file, pruned, phones, target[0]));
}

TEST_F(SampleJob, TextModelBinaryModelAndExampleGiveTheSameBytes) {
    const std::string binary = ReadFile(mRequest.acousticModelPath);
    const std::string expected = Run();
    ASSERT_EQ(RunExample("--phrase 你好小明 --pinyin 'ni3 hao3 xiao3 ming2'"), 0) << mErrors;
    // Compared inside EXPECT_TRUE, so a failure does not print the binary contents.
    EXPECT_TRUE(ReadFile(mDir / "out") == expected);

    Tools::ConvertModel(mRequest.acousticModelPath, mDir / "text.mdl", Tools::ModelForm::kText);
    mRequest.acousticModelPath = mDir / "text.mdl";
    EXPECT_TRUE(Run() == expected);

    // By now the path leads to the converted copy in the test's folder, so the sample itself is
    // not overwritten.
    WriteFile(mRequest.acousticModelPath, binary.substr(0, binary.size() / 2));
    EXPECT_TRUE(Fails("pre purne get txt model failed"));
}

TEST_F(SampleJob, TheSampleModelsOwnFolderIsNoWorkFolder) {
    // A copy laid out as the sample is, with the dictionaries beside the model's folder.
    namespace fs = std::filesystem;
    const std::string model = ReadFile(mRequest.acousticModelPath);
    WriteFile(mDir / "resources/mdl/kws1/acoustic.mdl", model);
    fs::copy(mRequest.resPath, mDir / "resources/condict", fs::copy_options::recursive);
    mRequest.resPath = mDir / "resources/condict";
    mRequest.acousticModelPath = mDir / "resources/mdl/kws1/acoustic.mdl";
    mRequest.workPath = mDir / "resources/mdl/kws1";

    EXPECT_TRUE(Fails("resource invalid: emptying the work folder would delete it"));
    // The model is read only after the release, so this covers deletion at that stage as well.
    mPruner.Release();
    EXPECT_TRUE(ReadFile(mRequest.acousticModelPath) == model);
}

TEST_F(SampleJob, TheExampleFailsWithOneLineAndNoFile) {
    // Arguments, exit status and a part of the message. A left-out option gives 2, while values or
    // paths that cannot be used give 1.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"--phrase 你好", 2, "--pinyin is missing"},
        {"--phrase hello --pinyin ni3", 1, "Chinese characters"},
        {"--phrase 你好 --pinyin ni3", 1, "has 2 characters"},
        {"--phrase 你好 --pinyin 'ni3 hao'", 1, "\"hao\" is not a pinyin syllable"},
        {"--phrase 双双双双双 --pinyin 'shuang1 shuang1 shuang1 shuang1 shuang1'", 1, "20 phones"},
        {"--phrase 你好 --pinyin 'ni3 hao3' --resources /missing", 1, "cannot read /missing"},
        {"--phrase 你好 --pinyin 'ni3 hao3' --out /missing/out", 1, "cannot write /missing/out"},
    };
    for (const auto& [arguments, status, message] : cases) {
        EXPECT_EQ(RunExample(arguments), status) << arguments;
        // The pattern has to match the whole of standard error, so a second line would fail it.
        EXPECT_THAT(mErrors, testing::AllOf(testing::MatchesRegex("prune: [^\n]*\n"), testing::HasSubstr(message)));
        EXPECT_FALSE(std::filesystem::exists(mDir / "out"));
    }
    EXPECT_EQ(RunExample("--help"), 0);
}

}  // namespace
}  // namespace DodazOreduz::Testing
