// Each step of a graph build is given Kaldi's previous graph and compared with Kaldi's next one.

#include <fst/relabel.h>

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

namespace kaldi::Testing {
namespace {

using namespace DodazOreduz::Testing;

constexpr double kCostTolerance = 0.05;
constexpr float kSelfLoopScale = 0.1F;

Labels Numbers(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<int>(in), {}};
}

// The ids of the symbols of a symbol table that begin with '#'.
Labels DisambigIds(const std::string& path) {
    std::istringstream table(ReadFile(path));
    Labels ids;
    std::string symbol;
    for (int id = 0; table >> symbol >> id;) {
        if (symbol.front() == '#') {
            ids.push_back(id);
        }
    }
    return ids;
}

Graph Kaldis(const std::string& name) {
    return ReadGraph(ConformancePath("graph/" + name + ".fst"));
}

void ExpectLike(const Graph& ours, const Graph& kaldis, double maxGrowth = 1.05) {
    EXPECT_TRUE(SamePaths(ours, kaldis, kCostTolerance));
    EXPECT_LE(ours.NumStates(), maxGrowth * kaldis.NumStates());
    EXPECT_LE(fst::CountArcs(ours), maxGrowth * fst::CountArcs(kaldis));
}

// Equal paths do not show where along them the costs lie, which is what pruning depends on.
void ExpectSameStateTotals(const Graph& ours, const Graph& kaldis) {
    EXPECT_NEAR(RangeOfStateTotals(ours).first, RangeOfStateTotals(kaldis).first, 0.01);
    EXPECT_NEAR(RangeOfStateTotals(ours).second, RangeOfStateTotals(kaldis).second, 0.01);
}

Graph MakeHclg(const Graph& l, const Graph& g, const Labels& disambigPhones, const ContextDependency& tree,
               const TransitionModel& model) {
    Graph graph;
    TableCompose(l, g, &graph);
    DeterminizeStarInLog(&graph);
    MinimizeEncoded(&graph);
    PushSpecial(&graph);
    ContextLabels labels;
    ComposeContext(disambigPhones, tree.ContextWidth(), tree.CentralPosition(), graph, &graph, &labels);
    Labels disambigIds;
    TableCompose(GetHTransducer(labels, tree, model, 1, &disambigIds), graph, &graph);
    DeterminizeStarInLog(&graph);
    RemoveSomeInputSymbols(disambigIds, &graph);
    RemoveEpsLocalInLog(&graph);
    MinimizeEncoded(&graph);
    AddSelfLoops(model, kSelfLoopScale, &graph);
    return graph;
}

TEST(LgSteps, DisambiguationLoops) {
    Graph l = Kaldis("L_plain");
    AddSelfLoops(&l, {DisambigIds(ConformancePath("graph/phones.txt")).front()},
                 DisambigIds(ConformancePath("graph/words.txt")));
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
        step(&lg, kGraphDelta);
        ExpectLike(lg, Kaldis(to));
        ExpectSameStateTotals(lg, Kaldis(to));
        EXPECT_TRUE(lg.Properties(fst::kIDeterministic, true));
    }
}

class HclgSteps : public testing::TestWithParam<std::string> {
protected:
    HclgSteps() {
        ReadKaldiObject(ConformancePath("hmm/" + GetParam() + "/tree.bin"), &mTree);
        ReadKaldiObject(ConformancePath("hmm/" + GetParam() + "/transition_model.bin"), &mModel);
        bool binary = false;
        Input labels(File("ilabels.bin"), &binary);
        mLabels.resize(ReadCount(labels.Stream(), binary));
        for (Labels& meaning : mLabels) {
            ReadIntegerVector(labels.Stream(), binary, &meaning);
        }
    }

    static std::string File(const std::string& name) { return ConformancePath("graph/" + GetParam() + "/" + name); }
    static Graph Stage(const std::string& name) { return ReadGraph(File(name + ".fst")); }

    ContextDependency mTree;
    TransitionModel mModel;
    ContextLabels mLabels;
    const Labels mDisambigPhones = DisambigIds(ConformancePath("graph/phones.txt"));
    const Labels mDisambigIds = Numbers(ReadFile(File("disambig_transition_ids.txt")));
};

INSTANTIATE_TEST_SUITE_P(Models, HclgSteps, testing::Values("three_state", "chain", "chain_biphone"),
                         [](const auto& info) { return info.param; });

TEST_P(HclgSteps, Context) {
    Graph clg;
    ContextLabels labels;
    ComposeContext(mDisambigPhones, mTree.ContextWidth(), mTree.CentralPosition(), Kaldis("LG"), &clg, &labels);
    ASSERT_TRUE(std::is_permutation(labels.begin(), labels.end(), mLabels.begin(), mLabels.end()));
    std::vector<std::pair<int, int>> toKaldis;
    for (const Labels& meaning : labels) {
        toKaldis.emplace_back(toKaldis.size(), std::find(mLabels.begin(), mLabels.end(), meaning) - mLabels.begin());
    }
    fst::Relabel(&clg, toKaldis, {});
    ExpectLike(clg, Stage("CLG"));
}

TEST_P(HclgSteps, HTransducer) {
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
    RemoveSomeInputSymbols(mDisambigIds, &hclg);
    RemoveEpsLocalInLog(&hclg);
    ExpectLike(hclg, Stage("HCLG_eps_removed"), 1.02);
    ExpectSameStateTotals(hclg, Stage("HCLG_eps_removed"));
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
        if (line.front() != '#') {
            const Labels words = Numbers(line.substr(line.find(':') + 1));
            EXPECT_NEAR(CheapestCost(hclg, std::nullopt, words), std::stod(line), kCostTolerance) << line;
            ++sentences;
        }
    }
    EXPECT_GT(sentences, 0);
}

TEST_P(HclgSteps, InputsThatTheModelDoesNotKnowAreErrors) {
    Labels ids;
    const int width = mTree.ContextWidth();
    for (const Labels& window : {Labels(width, 99), Labels(width, 0), Labels(width + 1, 3), Labels()}) {
        EXPECT_THROW(GetHTransducer({{}, window}, mTree, mModel, 1, &ids), std::runtime_error);
    }
    for (const char* nodes : {"NULL", "CE 9999"}) {
        std::istringstream text("ContextDependency 1 0 ToPdf " + std::string(nodes) + " EndContextDependency ");
        mTree.Read(text, false);
        EXPECT_THROW(GetHTransducer({{}, {3}}, mTree, mModel, 1, &ids), std::runtime_error);
    }
    for (Graph graph : {Stage("HCLG"), Stage("HCLG_determinized")}) {  // self-loops; disambiguation ids
        EXPECT_THROW(AddSelfLoops(mModel, kSelfLoopScale, &graph), std::runtime_error);
    }
}

class SampleGraph : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Sets, SampleGraph, testing::Values("wakeup", "custom", "incomingcall", "tavix"),
                         [](const auto& info) { return info.param; });

TEST_P(SampleGraph, HasKaldisPathsAtAboutKaldisSize) {
    ContextDependency tree;
    TransitionModel model;
    ReadKaldiObject(DataPath("model/tree"), &tree);
    ReadKaldiObject(DataPath("model/final.mdl"), &model);
    const std::string set = TestDataPath("sample/graphs/" + GetParam());
    const Graph hclg =
        MakeHclg(ReadGraph(set + "/L.fst"), ReadGraph(set + "/G.fst"), DisambigIds(set + "/disambig.txt"), tree, model);
    ExpectLike(hclg, ReadGraph(set + "/HCLG.fst"), 1.25);
}

}  // namespace
}  // namespace kaldi::Testing
