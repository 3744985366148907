/*
 * Compares transition models with reference data, one folder under "hmm" at a time. One test
 * converts between the binary and the text form, the other looks up the ids of a table and
 * compares the answers. Both name the folder in a trace, so a failure tells which model it came
 * from.
 */
#include <cmath>

#include "toolkit/model_support.h"

namespace kaldi::Testing {
namespace {

TEST(TransitionModelConformance, ConvertsByteForByte) {
    for (const std::string& name : ConformanceFolders("hmm")) {
        SCOPED_TRACE(name);
        const std::string binary = ConformanceFile("hmm/" + name + "/transition_model.bin");
        const std::string text = ConformanceFile("hmm/" + name + "/transition_model.txt");
        for (const std::string& source : {binary, text}) {
            // The form isn't passed, so the parser has to tell it from the data. Two sources with
            // two outputs make four conversions for a model.
            const auto model = Parse<TransitionModel>(source);
            EXPECT_EQ(Serialize(model, true), binary);
            EXPECT_EQ(Serialize(model, false), text);
        }
    }
}

TEST(TransitionModelConformance, NumbersEveryTransition) {
    for (const std::string& name : ConformanceFolders("hmm")) {
        SCOPED_TRACE(name);
        const auto model = Parse<TransitionModel>(ConformanceFile("hmm/" + name + "/transition_model.bin"));
        const auto table = ParseTable(ConformanceFile("hmm/" + name + "/transitions.txt"));
        ASSERT_EQ(model.NumTransitionIds(), table.size());
        int32 highestPdf = 0;
        for (const std::vector<double>& row : table) {
            // The last column is the log-probability, which a conversion to integers would cut, so
            // it is left out here.
            const std::vector<int32> expected(row.begin(), row.end() - 1);
            const int32 id = expected.front();
            const int32 state = model.TransitionIdToTransitionState(id);
            const int32 index = model.TransitionIdToTransitionIndex(id);
            // The id itself comes first, so the state and the index just looked up must lead back
            // to it.
            EXPECT_THAT(expected,
                        ::testing::ElementsAre(model.PairToTransitionId(state, index), state,
                                               model.TransitionIdToPhone(id), model.TransitionIdToHmmState(id), index,
                                               model.TransitionIdToPdf(id), model.IsSelfLoop(id), model.IsFinal(id)));
            // Relative below -1, absolute above: -20 allows 2e-5, -0.5 allows 1e-6.
            EXPECT_NEAR(model.GetTransitionLogProb(id), row.back(), 1e-6 * std::max(1.0, -row.back()));  // 7 digits
            if (model.IsSelfLoop(id)) {
                EXPECT_EQ(model.SelfLoopOf(state), id);
                EXPECT_NEAR(model.GetNonSelfLoopLogProb(state), std::log(1 - std::exp(row.back())), 1e-4);
            }
            highestPdf = std::max(highestPdf, model.TransitionIdToPdf(id));
        }
        // Pdfs count from 0, and gaps among them count too.
        EXPECT_EQ(model.NumPdfs(), highestPdf + 1);
    }
}

}  // namespace
}  // namespace kaldi::Testing
