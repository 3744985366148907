// The graph's text, and what the DSP gets of it.

#include <fst/vector-fst.h>
#include <gmock/gmock.h>

#include "pruner/fst_table.h"
#include "pruner/graph_text.h"
#include "pruner/targets.h"

namespace DodazOreduz::Asr {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

// That many states, each with that many arcs to state 0.
std::string GraphOf(int states, int arcs) {
    // The line's index divided by `arcs` is its state: GraphOf(2, 3) writes three lines for state
    // 0, then three for state 1.
    std::string text;
    for (int i = 0; i < states * arcs; ++i) {
        text += std::to_string(i / arcs) + "\t0\t1\t0\n";
    }
    return text;
}

TEST(GraphText, PrintsTheStartFirstAndEveryState) {
    fst::StdVectorFst graph;
    EXPECT_EQ(AudioPrintFst(graph), "");
    graph.AddStates(4);
    graph.SetStart(2);
    // State 2 is not final but has arcs, so it gets no inf line, while the bare state 1 does.
    // Weights of 0 are left out of the text.
    graph.AddArc(2, {5, 7, 0, 0});
    graph.AddArc(2, {0, 0, -0.693147182F, 1});
    graph.AddArc(0, {6, 0, 0.5F, 3});
    graph.SetFinal(0, 1.5F);
    graph.SetFinal(3, 0);
    EXPECT_EQ(AudioPrintFst(graph),
              "2\t0\t5\t7\n2\t1\t0\t0\t-0.693147182\n0\t3\t6\t0\t0.500000000\n0\t1.500000000\n1\tinf\n3\n");
    EXPECT_THAT(GetTransitionIds(AudioPrintFst(graph)).value(), ElementsAre(0, 5, 6));

    // States 0 and 2 trade numbers, so the arc once bound for 0 now goes to 2. Weights are scaled
    // by 512: -0.693 * 512 is -354.9, stored as -355.
    MoveStartToFront(graph);
    EXPECT_THAT(GetFstResource(AudioPrintFst(graph), false).value(),
                ElementsAre(ElementsAre(FieldsAre(2, 5, 7, 0), FieldsAre(1, 0, 0, -355)), IsEmpty(),
                            ElementsAre(FieldsAre(3, 6, 0, 256)), IsEmpty()));
}

TEST(FstTable, SaturatesWeightsAndSkipsOddLines) {
    // Times 512 the weights are 51200 and -51200, beyond both ends of 16 bits. The middle line
    // lacks an output label and is dropped without failing the graph.
    EXPECT_THAT(GetFstResource("0\t0\t1\t2\t100.0\n0\t0\t3\n0\t0\t4\t70000\t-100.0\n", true).value(),
                ElementsAre(ElementsAre(FieldsAre(0, 1, 2, 32767), FieldsAre(0, 4, 70000, -32768))));
}

TEST(FstTable, RefusesWhatTheDspCannotHold) {
    // With 3000 arcs over 100 states, a final weight for state 99 still fits, but a line that adds
    // state 100 does not, far below the limit of 1000 states. An arc to state 1 is refused if no
    // line begins with 1.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {GraphOf(1, 40), true},
        {GraphOf(1, 41), false},
        {GraphOf(1000, 1), true},
        {GraphOf(1001, 1), false},
        {GraphOf(100, 30) + "99\t0.5\n", true},
        {GraphOf(100, 30) + "100\n", false},
        {"-1\n", false},
        {"4294967296\n", false},
        {"0\t1\t1\t1\n", false},
        {"0\t0\t65535\t65535\n", true},
        {"0\t0\t65536\t1\n", false},
        {"0\t0\t1\t-1\n", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(GetFstResource(text, false).has_value(), accepted) << text.size() << " bytes: " << text.substr(0, 20);
    }
    // All these arcs carry id 1, so the limit is not on distinct ids.
    EXPECT_TRUE(GetTransitionIds(GraphOf(100000, 1)));
    EXPECT_FALSE(GetTransitionIds(GraphOf(100001, 1)));
}

TEST(Targets, ArePairedByPositionAndLimited) {
    const std::string table = "<eps>\t0\n你好\t1\nhey^there\t2\n";
    EXPECT_THAT(GetTgtResource(table, {"hey, there", "你好", "unpaired"}, {{30}, {31, 32}}).value(),
                ElementsAre(FieldsAre(2, ElementsAre(30)), FieldsAre(1, ElementsAre(31, 32))));
    EXPECT_FALSE(GetTgtResource(table, {"hey"}, {{30}}));
    EXPECT_FALSE(GetTgtResource(table + "no id\n", {"你好"}, {{30}}));

    // The limit of 21 is on pairs: the 22nd word does no harm while it has no phone list.
    const std::vector<std::string> words(22, "你好");
    EXPECT_TRUE(GetTgtResource(table, words, std::vector<std::vector<int32_t>>(21)));
    EXPECT_FALSE(GetTgtResource(table, words, std::vector<std::vector<int32_t>>(22)));
}

}  // namespace
}  // namespace DodazOreduz::Asr
