/*
 * Checks the single steps of graph building on small graphs, written out as text or drawn at
 * random, by comparing paths and costs before and after a step. MakeGraph turns strings into
 * graphs, CheapestCost prices one pair of input and output labels, and SamePaths does so for a
 * sample of walks through both graphs. Steps that work in place get a copy, so that the original
 * is still there to compare with. Input that a step cannot handle has to end in
 * std::runtime_error. The random graphs come from fixed seeds, so the index in a failure message
 * leads back to the same graph.
 */
#include "toolkit/fstext/fst_ops.h"

#include <fst/connect.h>
#include <fst/equal.h>

#include <functional>
#include <random>

#include "support/files.h"
#include "toolkit/fstext/context_fst.h"
#include "toolkit/graph_support.h"

namespace kaldi::Testing {
namespace {

using Arc = fst::StdArc;

// Small, cyclic, trimmed and far from deterministic.
Graph RandomGraph(std::mt19937& random, unsigned numLabels, unsigned numCosts) {
    // Connect drops every state that the start cannot reach or that reaches no final state. What
    // is left may be empty or a single state, and then another graph is drawn.
    for (;;) {
        Graph graph;
        const unsigned numStates = 3 + random() % 6;
        graph.AddStates(numStates);
        graph.SetStart(0);
        // Draws from 0 to count - 1. Label 0 is therefore among them and gives epsilons, and a
        // numCosts of 1 makes every cost 0.
        const auto pick = [&random](unsigned count) { return static_cast<int>(random() % count); };
        for (unsigned i = 0; i < 2 * numStates; ++i) {
            const int from = pick(numStates);
            // The braces make the draws happen from left to right. In parentheses their order
            // would be up to the compiler, and one seed could give different graphs.
            graph.AddArc(from, Arc{pick(numLabels), pick(numLabels), 0.5F * pick(numCosts), pick(numStates)});
        }
        // Both draws may hit the same state, in which case the second cost replaces the first.
        for (int i = 0; i < 2; ++i) {
            const int state = pick(numStates);
            graph.SetFinal(state, 0.5F * pick(numCosts));
        }
        fst::Connect(&graph);
        if (graph.NumStates() > 1) {
            return graph;
        }
    }
}

TEST(DeterminizeStar, AddsTheProbabilitiesOfPathsAndOfEpsilonCycles) {
    const struct {
        const char* graph;
        // The summed probability of all paths that read 1 2 and write 7. In the first case two
        // paths cost 1 and 2, so the sum is 0.503 and the expected cost 0.687. In the third an
        // epsilon cycle of cost 1 can be taken any number of times, which adds up to 1 / (1 -
        // 0.368) = 1.582.
        double probability;
    } cases[] = {
        {"0 1 1 7 1; 0 2 1 0 2; 1 3 2 0; 2 3 2 7; 3", std::exp(-1) + std::exp(-2)},
        {"0 1 0 7 1; 0 2 0 0 1; 2 1 0 7 1; 1 3 1 0; 3 4 2 0; 4", std::exp(-1) + std::exp(-2)},
        {"0 1 1 7; 1 2 0 0 1; 2 1 0 0; 1 3 2 0; 3", 1 / (1 - std::exp(-1))},
        {"0 1 1 7; 1 2 2 0; 1 3 2 0; 2 1; 3 2", std::exp(-1) + std::exp(-2)},
    };
    for (const auto& c : cases) {
        Graph graph = MakeGraph(c.graph);
        DeterminizeStarInLog(&graph);
        // CheapestCost takes the best path and adds nothing up, so this holds only if the step has
        // folded all the alternatives into one path. Left apart, the first case would cost 1.
        EXPECT_NEAR(CheapestCost(graph, Labels{1, 2}, {7}), -std::log(c.probability), 2e-3) << c.graph;
        EXPECT_EQ(graph.NumStates(), 3) << c.graph;
    }
}

TEST(DeterminizeStar, HoldsOutputsBackUntilTheInputDecides) {
    // Both branches read 1 2, but one writes 5 6 and the other 5 8. After 1 2 the choice is still
    // open: a 3 settles it for 6 7, a 4 for 8 9, and stopping there gives 6 at a cost of 1 + 0.5.
    const Graph original = MakeGraph("0 1 1 5; 1 2 2 6 1; 2 3 3 7; 0 4 1 5; 4 5 2 8; 5 3 4 9; 2 0.5; 3");
    Graph graph = original;
    DeterminizeStarInLog(&graph);
    EXPECT_TRUE(graph.Properties(fst::kIDeterministic, true));
    EXPECT_TRUE(SamePaths(graph, original, 1e-5));
}

TEST(DeterminizeStar, FailsOnWhatCannotBeDeterminised) {
    // Determinization tracks how far apart the paths are that share an input. In the fifth graph,
    // n more 1s cost n on one branch and 2n on the other, so the gap n is new each time and no
    // finite set of states can hold it. The step has to give up instead of growing without end.
    const char* graphs[] = {
        "0 1 1 5; 0 1 1 6; 1",                                          // two outputs on one state
        "0 1 1 5; 0 2 1 6; 1; 2",                                       // and at the end
        "0 0 0 5 1; 0",                                                 // an epsilon cycle that writes
        "0 0 0 0 -1; 0",                                                // or that gains probability
        "0 1 1 0; 0 2 1 0; 1 1 1 0 1; 2 2 1 0 2; 1 3 2 0; 2 3 3 0; 3",  // costs that drift apart for ever
        "0 1 1 0; 0 2 1 0; 1 1 1 5; 2 2 1 6; 1 3 2 0; 2 3 3 0; 3",      // outputs that do
    };
    for (const char* text : graphs) {
        Graph graph = MakeGraph(text);
        EXPECT_THROW(DeterminizeStarInLog(&graph), std::runtime_error) << text;
    }
}

TEST(MinimizeEncoded, MergesStatesWhoseCostsRoundAlike) {
    // States 1, 2 and 3 differ only in the cost of their arc. The default tolerance takes 1 and
    // 1.0001 for equal but not 1.01, so five states become four.
    Graph graph = MakeGraph("0 1 1 0; 0 2 2 0; 0 3 3 0; 1 4 4 9 1; 2 4 4 9 1.0001; 3 4 4 9 1.01; 4");
    MinimizeEncoded(&graph);
    EXPECT_EQ(graph.NumStates(), 4);
}

TEST(MinimizeEncoded, KeepsThePathsOfGraphsThatAreNotDeterministic) {
    // OpenFst alone takes states 1 and 3 for equal, and then accepts any number of 1s.
    const Graph trap = MakeGraph("0 1 2 0; 1 2 1 0; 1 3 1 0; 2 0 1 0; 3 2 1 0; 0");
    Graph minimal = trap;
    MinimizeEncoded(&minimal);
    EXPECT_TRUE(SamePaths(minimal, trap, 0));

    // With numCosts at 1 all costs are 0, so sums are exact and the tolerance below can be 0.
    std::mt19937 random(1);
    for (int i = 0; i < 100; ++i) {
        const Graph original = RandomGraph(random, 2, 1);
        Graph graph = original;
        MinimizeEncoded(&graph);
        ASSERT_TRUE(SamePaths(graph, original, 0, 20)) << "graph " << i;
    }
}

TEST(RemoveEpsLocal, KeepsPathsAndNeverGrowsAGraph) {
    std::mt19937 random(2);
    for (int i = 0; i < 300; ++i) {
        // Costs are 0, 0.5, 1 or 1.5 here. Moving them between arcs may round, which the tolerance
        // of 1e-3 allows for.
        const Graph original = RandomGraph(random, 2, 4);
        Graph graph = original;
        RemoveEpsLocalInLog(&graph);
        ASSERT_TRUE(SamePaths(graph, original, 1e-3, 20)) << "graph " << i;
        ASSERT_LE(fst::CountArcs(graph), fst::CountArcs(original));
    }
}

TEST(RemoveEpsLocal, KeepsStatesStochasticWhenOnlySomeArcsMerge) {
    // State 1 has two ways out of probability 1/2, and only the second can be joined with the arc in.
    Graph graph = MakeGraph("0 1 1 0; 1 2 2 0 0.693147; 1 2 0 5 0.693147; 2; 0 3 0 0 99; 3 4 0 0; 4 3 0 0");
    // A cost of 0.693147 is probability 1/2. When one way out of state 1 is joined with the arc
    // in, that half moves to state 0, so the arc still entering state 1 has to be scaled to 1/2
    // and the one left at state 1 to 1.
    RemoveEpsLocalInLog(&graph);
    EXPECT_TRUE(graph.Properties(fst::kNoIEpsilons, true));
    // A total of 0 means that a state's arcs and final cost add up to probability 1. With the
    // lowest and the highest total both near 0, this holds for every state.
    EXPECT_NEAR(RangeOfStateTotals(graph).first, 0, 1e-5);
    EXPECT_NEAR(RangeOfStateTotals(graph).second, 0, 1e-5);
}

TEST(RmEpsilon, FoldsEpsilonCostsIntoArcsAndFinalCosts) {
    // Reading a single 3 costs 1 + 2 + 0.5 = 3.5. The leading 1 has to move onto the arc that
    // reads 3, and the 0.5 into a final cost.
    const Graph original = MakeGraph("0 1 0 0 1; 1 2 3 3 2; 2 1 0 0; 2 3 0 0 0.5; 3");
    Graph graph = original;
    RmEpsilon(&graph);
    EXPECT_TRUE(graph.Properties(fst::kNoEpsilons, true));
    EXPECT_TRUE(SamePaths(graph, original, 1e-5));
}

TEST(TableCompose, SortsWhatIsNotSorted) {
    Graph result;
    // Neither the outputs 9, 8, 7 nor the inputs 9, 7, 8 are in order. The match on 7 costs 1 + 2
    // = 3, and the one on 8 leads to a state that is not final, so it gives no path.
    TableCompose(MakeGraph("0 1 1 9; 0 1 2 8; 0 1 3 7 1; 1"), MakeGraph("0 1 9 4; 0 1 7 5 2; 0 2 8 6; 1"), &result);
    EXPECT_TRUE(SamePaths(result, MakeGraph("0 1 1 4; 0 1 3 5 3; 1"), 0));
}

TEST(ComposeContext, GivesEveryPhoneItsWindowAtAnyWidth) {
    const struct {
        int width;
        int center;
        ContextLabels path;
    } cases[] = {
        {1, 0, {{1}, {-9}, {2}}},
        {2, 0, {{0}, {-9}, {1, 2}, {2, 0}}},
        {3, 2, {{0, 0, 1}, {-9}, {0, 1, 2}}},
        {5, 2, {{0}, {-9}, {0}, {0, 0, 1, 2, 0}, {0, 1, 2, 0, 0}}},
    };
    // The phones are 1 and 2 with the disambiguation symbol 9 between them, which shows up negated
    // as {-9}. Zeros fill a window beyond the ends, and {0} stands for a phone read before the
    // first window is complete: once with one phone of right context, twice with two.
    const Graph lg = MakeGraph("0 1 1 7 1; 1 2 9 0; 2 3 0 8; 3 4 2 0; 4 0.5");
    Graph clg;
    ContextLabels labels;
    for (const auto& c : cases) {
        ComposeContext({9}, c.width, c.center, lg, &clg, &labels);
        Labels inputs;
        for (const Labels& meaning : c.path) {
            // An input label is the index of its window in `labels`. A window that is absent gives
            // labels.size(), one past the last label.
            inputs.push_back(static_cast<int>(std::find(labels.begin(), labels.end(), meaning) - labels.begin()));
        }
        // The arc that writes 7 costs 1 and the final state 0.5, both exact in binary, so no
        // tolerance is needed.
        EXPECT_EQ(CheapestCost(clg, inputs, {7, 8}), 1.5) << "width " << c.width;
    }
    for (const auto& [width, center] : {std::pair(0, 0), {3, 3}, {3, -1}, {INT32_MAX, 1}}) {
        EXPECT_THROW(ComposeContext({9}, width, center, lg, &clg, &labels), std::runtime_error);
    }
}

TEST(GraphSteps, PassAnEmptyGraphOnAndRefuseABrokenOne) {
    const Graph loop = MakeGraph("0 0 1 1; 0");
    ContextLabels labels;
    // Several steps get the same graph as input and as output, so they must not overwrite what
    // they have yet to read.
    const std::function<void(Graph*)> steps[] = {
        ArcSortByInput,
        RmEpsilon,
        RemoveEpsLocalInLog,
        [&](Graph* graph) { TableCompose(*graph, loop, graph); },
        [&](Graph* graph) { TableCompose(loop, *graph, graph); },
        [](Graph* graph) { DeterminizeStarInLog(graph); },
        [](Graph* graph) { MinimizeEncoded(graph); },
        [](Graph* graph) { PushSpecial(graph); },
        [&](Graph* graph) { ComposeContext({}, 3, 1, *graph, graph, &labels); },
    };
    std::vector<Graph> broken(4, loop);
    // In turn: a negative label, a cost that is not a number, an arc to state 7 of a graph with
    // one state, and OpenFst's own error flag.
    broken[0].AddArc(0, Arc(-1, 1, 0, 0));
    broken[1].AddArc(0, Arc(1, 1, NAN, 0));
    broken[2].AddArc(0, Arc(1, 1, 0, 7));
    broken[3].SetProperties(fst::kError, fst::kError);
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        Graph empty;
        step(&empty);
        EXPECT_EQ(empty.NumStates(), 0);
        // Each graph is copied, so that no step sees what an earlier one did to it.
        for (Graph graph : broken) {
            EXPECT_THROW(step(&graph), std::runtime_error);
        }
    }
}

TEST(GraphSteps, AnErrorInsideOpenFstDoesNotEndTheProcess) {
    Graph left = MakeGraph("0 0 1 1; 0");
    Graph right = left;
    fst::SymbolTable symbols;
    symbols.AddSymbol("one");
    left.SetOutputSymbols(&symbols);
    // OpenFst gives the graph its own copy of the table, so this second symbol reaches only
    // `right`. The two tables then disagree, which composition reports as an error.
    symbols.AddSymbol("more");
    right.SetInputSymbols(&symbols);
    EXPECT_THROW(TableCompose(left, right, &left), std::runtime_error);
}

TEST(WriteFstKaldi, WritesWhatOpenFstReadsOrFails) {
    const DodazOreduz::Testing::TempDir dir;
    const Graph graph = MakeGraph("0 1 1 2 0.5; 1 3");
    WriteFstKaldi(graph, dir / "graph.fst");
    EXPECT_TRUE(fst::Equal(ReadGraph(dir / "graph.fst"), graph));
    EXPECT_THROW(WriteFstKaldi(graph, dir / "missing/graph.fst"), std::runtime_error);
    // This device can be opened but refuses the data as if the disk were full, so the error shows
    // only if the writer checks the stream after writing.
    EXPECT_THROW(WriteFstKaldi(graph, "/dev/full"), std::runtime_error);
}

}  // namespace
}  // namespace kaldi::Testing
