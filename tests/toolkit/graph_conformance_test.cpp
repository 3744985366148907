// Each step of a graph build is given Kaldi's previous graph and compared with Kaldi's next one.

#include <fst/relabel.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <iterator>
#include <sstream>

#include "support/files.h"
#include "support/test_paths.h"
#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/hmm_fst.h"
#include "toolkit/graph_support.h"
#include "toolkit/hmm/context_dependency.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/basic_io.h"
#include "toolkit/io/file_io.h"
#include "toolkit/search/graph_reader.h"

namespace kaldi::Testing {
namespace {

using namespace DodazOreduz::Testing;

// Reads up to the end or to the first thing that is not a whole number. Empty text gives an empty
// list.
Labels Numbers(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<int>(in), {}};
}

Graph Kaldis(const std::string& name) {
    return ReadGraph(ConformancePath("graph/" + name + ".fst"));
}

// Equal paths do not show where along them the costs lie, which is what pruning depends on.
void ExpectSameStateTotals(const Graph& ours, const Graph& kaldis) {
    EXPECT_NEAR(RangeOfStateTotals(ours).first, RangeOfStateTotals(kaldis).first, kPathCostTolerance);
    EXPECT_NEAR(RangeOfStateTotals(ours).second, RangeOfStateTotals(kaldis).second, kPathCostTolerance);
}

// Reads text and binary files alike: opening the file sets `binary`, which the reads after it
// depend on. The index of an entry is the input label it explains.
ContextLabels ReadLabels(const std::string& path) {
    bool binary = false;
    Input file(path, &binary);
    ContextLabels labels(ReadCount(file.Stream(), binary));
    for (Labels& meaning : labels) {
        ReadIntegerVector(file.Stream(), binary, &meaning);
    }
    return labels;
}

TEST(LgSteps, DisambiguationLoops) {
    Graph l = Kaldis("L_plain");
    // Each table has its own number for #0, so the phone side and the word side are looked up
    // separately.
    AddSelfLoops(&l, SymbolIds(ConformancePath("graph/phones.txt"), "#0"),
                 SymbolIds(ConformancePath("graph/words.txt"), "#0"));
    ExpectLike(l, Kaldis("L"));
}

TEST(LgSteps, Composition) {
    Graph lg;
    TableCompose(Kaldis("L"), Kaldis("G"), &lg);
    ExpectLike(lg, Kaldis("LG_composed"));
}

TEST(LgSteps, DeterminisationMinimisationAndPushing) {
    const struct {
        void (*step)(Graph*, float);
        const char* from;
        const char* to;
    } steps[] = {
        {DeterminizeStarInLog, "LG_composed", "LG_determinized"},
        {MinimizeEncoded, "LG_determinized", "LG_minimized"},
        {PushSpecial, "LG_minimized", "LG"},
    };
    for (const auto& [step, from, to] : steps) {
        SCOPED_TRACE(to);
        Graph lg = Kaldis(from);
        // The tolerance is passed because a call through a function pointer cannot use default
        // arguments.
        step(&lg, kGraphDelta);
        ExpectLike(lg, Kaldis(to));
        ExpectSameStateTotals(lg, Kaldis(to));
        // Minimising and pushing must keep the graph deterministic as well, so this is checked
        // after every step.
        EXPECT_TRUE(lg.Properties(fst::kIDeterministic, true));
    }
}

// Loads the tree, the transition model and the label lists of one model. GoogleTest builds a new
// fixture for each test, so a test may change the members without touching the others.
class HclgSteps : public testing::TestWithParam<std::string> {
protected:
    HclgSteps() {
        ReadKaldiObject(ConformancePath("hmm/" + GetParam() + "/tree.bin"), &mTree);
        ReadKaldiObject(ConformancePath("hmm/" + GetParam() + "/transition_model.bin"), &mModel);
    }

    static std::string File(const std::string& name) { return ConformancePath("graph/" + GetParam() + "/" + name); }
    static Graph Stage(const std::string& name) { return ReadGraph(File(name + ".fst")); }

    ContextDependency mTree;
    TransitionModel mModel;
    const ContextLabels mLabels = ReadLabels(File("ilabels.bin"));
    // The prefix takes in every symbol that starts with #, not just the #0 of the loops.
    const Labels mDisambigPhones = SymbolIds(ConformancePath("graph/phones.txt"), "#");
    const Labels mDisambigIds = Numbers(ReadFile(File("disambig_transition_ids.txt")));
};

// A new model folder has to be named here as well: the tests below run for these names, and
// NoFolderIsLeftOut fails if the list and the folders differ.
const std::string kModels[] = {"chain", "chain_biphone", "three_state"};

INSTANTIATE_TEST_SUITE_P(Models, HclgSteps, testing::ValuesIn(kModels), [](const auto& info) { return info.param; });

// The cases are listed when the tests are built, before the folder of the vectors is known.
TEST(HclgModels, NoFolderIsLeftOut) {
    EXPECT_THAT(ListDir(ConformancePath("hmm")), testing::UnorderedElementsAreArray(kModels));
}

TEST_P(HclgSteps, FilesAreReadWhole) {
    EXPECT_EQ(ReadLabels(File("ilabels.txt")), mLabels);

    std::istringstream sizes(ReadFile(File("sizes.txt")));
    std::string name;
    std::getline(sizes, name);  // the column names
    for (size_t states = 0, arcs = 0; sizes >> name >> states >> arcs;) {
        // A graph that is absent from the model's folder is one that the models share, and lies a
        // level higher.
        const bool shared = !std::filesystem::exists(File(name));
        const auto graph = fst::ReadFstKaldi(shared ? ConformancePath("graph/" + name) : File(name));
        EXPECT_EQ(graph->NumStates(), states) << name;
        EXPECT_EQ(fst::CountArcs(*graph), arcs) << name;
    }
    // The loop also stops at a line it cannot parse. Only the end of the file shows that all
    // graphs were checked.
    EXPECT_TRUE(sizes.eof());
}

TEST_P(HclgSteps, Context) {
    Graph clg;
    ContextLabels labels;
    ComposeContext(mDisambigPhones, mTree.ContextWidth(), mTree.CentralPosition(), Kaldis("LG"), &clg, &labels);
    // Labels may be numbered in another order, but both lists must hold the same windows. The
    // search below relies on this to find each one.
    ASSERT_TRUE(std::is_permutation(labels.begin(), labels.end(), mLabels.begin(), mLabels.end()));
    std::vector<std::pair<int, int>> toKaldis;
    for (const Labels& meaning : labels) {
        // Pairs our label with Kaldi's for the same window. If a window is at index 5 here and at
        // 8 there, the pair is (5, 8). The size is read before the list grows, so it is the index
        // of the current window.
        toKaldis.emplace_back(toKaldis.size(), std::find(mLabels.begin(), mLabels.end(), meaning) - mLabels.begin());
    }
    fst::Relabel(&clg, toKaldis, {});
    ExpectLike(clg, Stage("CLG"));
}

TEST_P(HclgSteps, HTransducer) {
    // Starts with an entry so that the comparison also shows that the call replaces the list and
    // does not append to it.
    Labels disambigIds = {1};
    ExpectLike(GetHTransducer(mLabels, mTree, mModel, 1, &disambigIds), Stage("H"));
    EXPECT_EQ(disambigIds, mDisambigIds);
}

TEST_P(HclgSteps, Composition) {
    Graph hclg;
    TableCompose(Stage("H"), Stage("CLG"), &hclg);
    ExpectLike(hclg, Stage("HCLG_composed"));
}

TEST_P(HclgSteps, Determinisation) {
    Graph hclg = Stage("HCLG_composed");
    DeterminizeStarInLog(&hclg);
    ExpectLike(hclg, Stage("HCLG_determinized"));
    ExpectSameStateTotals(hclg, Stage("HCLG_determinized"));
}

TEST_P(HclgSteps, EpsilonRemoval) {
    Graph hclg = Stage("HCLG_determinized");
    // This has to come first: the ids become epsilons, which the next step can then remove.
    RemoveSomeInputSymbols(mDisambigIds, &hclg);
    RemoveEpsLocalInLog(&hclg);
    ExpectLike(hclg, Stage("HCLG_eps_removed"));
}

TEST_P(HclgSteps, Minimisation) {
    Graph hclg = Stage("HCLG_eps_removed");
    MinimizeEncoded(&hclg);
    ExpectLike(hclg, Stage("HCLG_no_loops"));
}

TEST_P(HclgSteps, SelfLoops) {
    Graph hclg = Stage("HCLG_no_loops");
    AddSelfLoops(mModel, kSelfLoopScale, &hclg);
    ExpectLike(hclg, Stage("HCLG"));
    ExpectSameStateTotals(hclg, Stage("HCLG"));
}

TEST_P(HclgSteps, WholeRecipe) {
    const Graph hclg = MakeHclg(Kaldis("L"), Kaldis("G"), mDisambigPhones, mTree, mModel);
    ExpectLike(hclg, Stage("HCLG"));

    std::istringstream lines(ReadFile(File("sentences.txt")));
    int sentences = 0;
    for (std::string line; std::getline(lines, line);) {
        // A line holds a cost, a colon and the word ids. std::stod stops at the colon, and lines
        // that start with # are remarks.
        if (line.front() != '#') {
            const Labels words = Numbers(line.substr(line.find(':') + 1));
            // No inputs are given, so the best path over all transition ids counts, as it would in
            // decoding.
            EXPECT_NEAR(CheapestCost(hclg, std::nullopt, words), std::stod(line), kPathCostTolerance) << line;
            ++sentences;
        }
    }
    // Without this, a file of nothing but remarks would pass.
    EXPECT_GT(sentences, 0);
}

TEST_P(HclgSteps, InputsThatTheModelDoesNotKnowAreErrors) {
    Labels ids;
    const int width = mTree.ContextWidth();
    const int phone = mModel.GetPhones().back();
    // A phone past the model's last one, a window of padding alone, a window one phone too wide
    // and an empty one. The empty entry before each in the call takes label 0, which is epsilon,
    // so the bad window is label 1.
    for (const Labels& window : {Labels(width, phone + 1), Labels(width, 0), Labels(width + 1, phone), Labels()}) {
        EXPECT_THROW(GetHTransducer({{}, window}, mTree, mModel, 1, &ids), std::runtime_error);
    }
    // The first tree has no answer for any window. The second always answers with NumPdfs(), one
    // more than the last valid pdf since they count from 0.
    for (const std::string& nodes : {std::string("NULL"), "CE " + std::to_string(mModel.NumPdfs())}) {
        std::istringstream text("ContextDependency 1 0 ToPdf " + nodes + " EndContextDependency ");
        mTree.Read(text, false);
        EXPECT_THROW(GetHTransducer({{}, {phone}}, mTree, mModel, 1, &ids), std::runtime_error);
    }
    // AddSelfLoops changes its graph, so the loop works on copies.
    for (Graph graph : {Stage("HCLG"), Stage("HCLG_determinized")}) {  // self-loops; disambiguation ids
        EXPECT_THROW(AddSelfLoops(mModel, kSelfLoopScale, &graph), std::runtime_error);
    }
}

}  // namespace
}  // namespace kaldi::Testing
