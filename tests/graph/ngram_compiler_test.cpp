/*
 * Feeds a few n-grams to an NGramCompiler and compares the resulting graph, arc by arc, with one
 * worked out by hand. Each n-gram leads from the state of its history to the state of its longest
 * known end, and the values given with it become costs with the sign turned. Order matters: a
 * history needs its state before an n-gram can extend it.
 */
#include "graph/ngram_compiler.h"

#include <fst/vector-fst.h>
#include <gmock/gmock.h>

#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

TEST(NGramCompiler, GivesEachHistoryAStateThatBacksOffToItsLongestKnownEnd) {
    // The values must equal the ids that AddSymbol hands out from 0, so both lists keep the same
    // order.
    enum Word { kEps, kA, kB, kC, kBackoff, kStart, kEnd };
    fst::SymbolTable words;
    for (const char* word : {"<eps>", "a", "b", "c", "#0", "<s>", "</s>"}) {
        words.AddSymbol(word);
    }
    fst::StdVectorFst graph;
    NGramCompiler compiler;
    EXPECT_FALSE(compiler.InitNGram(&graph, nullptr));
    ASSERT_TRUE(compiler.InitNGram(&graph, &words));  // States 0, the empty history, and 1, the final one.

    const Testing::LogCapture log;
    const NGramFlags lower{false, true, false};
    const NGramFlags highest{true, true, false};
    compiler.ConsumeNgram({{kStart}, -9, -5}, lower);             // State 2 is "<s>", 3 the start.
    compiler.ConsumeNgram({{kA}, -1, -2}, lower);                 // 4 is "a".
    // With these flags "b" gets a state but no arc from state 0 and no backoff arc.
    compiler.ConsumeNgram({{kB}, -1, -2}, {false, false, true});  // 5 is "b".
    compiler.ConsumeNgram({{kA, kB}, -3, -4}, lower);             // 6 is "a b".
    compiler.ConsumeNgram({{kA, kB, kC}, -6, -7}, highest);       // 7 is "b c", and "c" has no state.
    compiler.ConsumeNgram({{kB, kEnd}, -8, 0}, highest);
    // No earlier n-gram made a state for the history "c", so this one adds nothing but the log
    // line.
    compiler.ConsumeNgram({{kC, kA}, -1, 0}, highest);
    EXPECT_EQ(log.Count("skipped, no parent (n-1)-gram exists"), 1U);

    using Arc = std::tuple<int, int, int, int, float>;  // From, to, input, output, cost.
    std::vector<Arc> arcs;
    for (int state = 0; state < graph.NumStates(); ++state) {
        for (fst::ArcIterator<fst::StdVectorFst> arc(graph, state); !arc.Done(); arc.Next()) {
            arcs.emplace_back(state, arc.Value().nextstate, arc.Value().ilabel, arc.Value().olabel,
                              arc.Value().weight.Value());
        }
    }
    // For example, "a" with -1 and -2 gives the arc from 0 to 4 at cost 1 and the backoff from 4
    // to 0 at cost 2. The -9 of "<s>" appears nowhere, and "</s>" turns into an epsilon arc to
    // state 1.
    EXPECT_THAT(arcs, testing::UnorderedElementsAreArray<Arc>({{3, 2, kEps, kEps, 0},
                                                               {2, 0, kBackoff, kEps, 5},
                                                               {0, 4, kA, kA, 1},
                                                               {4, 0, kBackoff, kEps, 2},
                                                               {4, 6, kB, kB, 3},
                                                               {6, 5, kBackoff, kEps, 4},
                                                               {6, 7, kC, kC, 6},
                                                               {7, 0, kBackoff, kEps, 7},
                                                               {5, 1, kEps, kEps, 8}}));
    EXPECT_EQ(graph.Start(), 3);
    EXPECT_EQ(graph.Final(1), fst::TropicalWeight::One());
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
