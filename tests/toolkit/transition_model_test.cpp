/*
 * Loads one small model from text, checks its lookups against values worked out by hand, and then
 * damages the same text in one place at a time to see that loading is refused. The text is shared
 * and stays as it is, since each edit works on a fresh result of the replacement.
 */
#include <cmath>

#include "toolkit/model_support.h"

namespace kaldi::Testing {
namespace {

using ::testing::HasSubstr;

// As the pruner leaves it: phone 2 has no triple, pdfs are missing, and the lines have lost their last space.
const std::string kPruned = R"(<TransitionModel>
<Topology> <TopologyEntry> <ForPhones> 1 2 3 </ForPhones>
<State> 0 <PdfClass> 0 <Transition> 0 0.5 <Transition> 1 0.5 </State>
<State> 1 <PdfClass> 1 <Transition> 2 1 </State>
<State> 2 </State>
</TopologyEntry> </Topology>
<Triples> 3
1 0 7
3 0 40
3 1 2
</Triples>
<LogProbs>
 [ 0 -0.25 -2 0 -3 -0.5 ]
</LogProbs>
</TransitionModel>
)";

// The three triples become states 1 to 3. The first two have a self-loop and a way out, the third
// only a way out, so they own the ids 1-2, 3-4 and 5. The highest pdf, 40, makes 41 pdfs.
TEST(TransitionModel, LoadsWithASubsetOfTriplesAndGapsInItsPdfs) {
    const auto model = Parse<TransitionModel>(kPruned);
    EXPECT_EQ(model.NumTransitionIds(), 5);
    EXPECT_EQ(model.NumPdfs(), 41);
    EXPECT_EQ(model.GetTopo().NumPdfClasses(2), 2);
    EXPECT_EQ(model.TupleToTransitionState(3, 0, 40, 40), 2);
    // Id 2 leaves state 1, whose self-loop has -0.25: -2 + 1.509 gives about -0.491.
    EXPECT_FLOAT_EQ(model.GetTransitionLogProbIgnoringSelfLoops(2), -2 - std::log(1 - std::exp(-0.25f)));
    // The self-loop of state 2 has log-probability 0 and leaves nothing for the rest, so a floor
    // of 1e-10 keeps the logarithm finite.
    EXPECT_FLOAT_EQ(model.GetNonSelfLoopLogProb(2), std::log(1e-10f));
    // Ids start at 1, so 0 means that state 3 has no self-loop.
    EXPECT_EQ(model.SelfLoopOf(3), 0);
    EXPECT_EQ(model.GetNonSelfLoopLogProb(3), 0);

    // Phone 2 has a topology but no triple.
    EXPECT_THAT(ErrorOf([&] { model.TupleToTransitionState(2, 0, 7, 7); }), HasSubstr("No transition state"));
    EXPECT_THAT(ErrorOf([&] { model.TransitionIdToPdf(0); }), HasSubstr("not in 1 to 5"));
    EXPECT_THAT(ErrorOf([&] { model.TransitionIdToPhone(6); }), HasSubstr("not in 1 to 5"));
}

TEST(TransitionModel, InconsistentOnesAreRefused) {
    // Text to replace, its replacement, and a part of the expected message. Five log-probabilities
    // are too few for five ids, because the list starts with an entry for the unused id 0.
    const char* const cases[][3] = {
        {"1 2 3", "1 2 2 3", "exactly one entry"},
        {"1 2 3", "1 3 2000000000", "invalid phone"},
        {"<Transition> 2 1", "<Transition> 3 1", "invalid transition"},
        {"<State> 2 </State>", "<State> 2 <PdfClass> 2 </State>", "must end in"},
        {"<Triples> 3", "<Triples> 2000000000", "Invalid count"},
        {"3 1 2", "4 1 2", "phone 4 not covered"},
        {"3 1 2", "3 3 2", "invalid or out of order"},
        {"3 1 2", "3 1 -2", "invalid or out of order"},
        {"3 1 2", "1 1 2", "invalid or out of order"},
        {"-0.5 ]", "]", "5 log-probabilities for 5"},
        {"-0.5 ]", "nan ]", "not finite"},
    };
    for (const auto& edit : cases) {
        EXPECT_THAT(ErrorOf([&] { Parse<TransitionModel>(Replaced(kPruned, edit[0], edit[1])); }), HasSubstr(edit[2]));
    }
}

}  // namespace
}  // namespace kaldi::Testing
