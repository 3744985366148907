/*
 * Checks that the graph reader accepts what OpenFst writes and turns everything else into an
 * error. One small graph is serialised in several forms, and the tests pass those bytes on whole,
 * cut short or with single bytes changed. ParseFst works on bytes and ReadFstKaldi on a path.
 * DecodingGraph is then built from the parsed graph, and the cases that cannot be searched run
 * through both, so either may be the one to refuse.
 */
#include "toolkit/search/graph_reader.h"

#include <limits>

#include <fst/const-fst.h>
#include <fst/equal.h>
#include <fst/vector-fst.h>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/search/lattice_faster_online_decoder.h"

namespace kaldi::Testing {
namespace {

using namespace DodazOreduz::Testing;
using fst::StdArc;
using fst::StdVectorFst;
using testing::HasSubstr;

// Two emitting arcs and, between states 1 and 2, an epsilon cycle that costs 0.5.
StdVectorFst SmallGraph() {
    StdVectorFst graph;
    graph.AddStates(3);
    graph.SetStart(0);
    graph.AddArc(0, StdArc(1, 7, 0.25f, 1));
    graph.AddArc(1, StdArc(0, 0, -1.0f, 2));
    graph.AddArc(2, StdArc(0, 8, 1.5f, 1));
    graph.AddArc(2, StdArc(2, 0, 0.5f, 2));
    graph.SetFinal(2, 2.0f);
    return graph;
}

template <typename Graph>
std::string Bytes(const Graph& graph, bool aligned = false) {
    std::ostringstream out;
    // The three flags ask for the header and both symbol tables. With `aligned`, OpenFst pads its
    // arrays to aligned offsets, which a reader has to skip.
    EXPECT_TRUE(graph.Write(out, fst::FstWriteOptions("test", true, true, true, aligned)));
    return out.str();
}

// Covers both of OpenFst's usual layouts, with and without symbol tables. Only the last form is
// aligned, so it is the one that tests the padding.
std::vector<std::string> AllForms() {
    StdVectorFst withSymbols = SmallGraph();
    fst::SymbolTable symbols("words");
    symbols.AddSymbol("<eps>");
    symbols.AddSymbol("word");
    withSymbols.SetInputSymbols(&symbols);
    withSymbols.SetOutputSymbols(&symbols);
    return {Bytes(SmallGraph()), Bytes(withSymbols), Bytes(fst::StdConstFst(SmallGraph())),
            Bytes(fst::StdConstFst(withSymbols), true)};
}

TEST(GraphReader, ReadsWhatOpenFstWritesAndIgnoresWhatFollows) {
    for (const std::string& bytes : AllForms()) {
        EXPECT_TRUE(fst::Equal(*fst::ParseFst(bytes), SmallGraph()));
        EXPECT_TRUE(fst::Equal(*fst::ParseFst(bytes + "\n<Version>1.0"), SmallGraph()));
    }
    const std::string sample = TestDataPath("sample/graphs/wakeup/HCLG.fst");
    // StdVectorFst::Read hands over a graph that the caller owns, hence the unique_ptr around it.
    EXPECT_TRUE(fst::Equal(*fst::ReadFstKaldi(sample), *std::unique_ptr<StdVectorFst>(StdVectorFst::Read(sample))));
}

TEST(GraphReader, TakesPlainFilesOnly) {
    const TempDir dir;
    WriteFile(dir / "graph", Bytes(SmallGraph()));
    // Kaldi's own file names may be commands, offsets or standard input. Here each has to fail on
    // opening: otherwise the test would run a command, wait for input or, with /dev/zero, read
    // without end.
    for (const std::string& path :
         {"cat " + (dir / "graph") + " |", dir / "graph:0", dir.Path(), std::string("-"), std::string("/dev/zero")}) {
        EXPECT_THAT(ErrorOf([&] { fst::ReadFstKaldi(path); }), HasSubstr("Error opening"));
    }
}

TEST(GraphReader, RefusesGraphsThatCannotBeSearched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The new arc leaves state 2, which already has an arc coming in from state 1 at -1. An
    // epsilon arc back to 1 thus closes a cycle.
    const auto withArc = [](const StdArc& arc) {
        StdVectorFst graph = SmallGraph();
        graph.AddArc(2, arc);
        return Bytes(graph);
    };
    const auto withStart = [](int start) {
        StdVectorFst graph = SmallGraph();
        graph.SetStart(start);
        return Bytes(graph);
    };
    StdVectorFst badFinal = SmallGraph();
    badFinal.SetFinal(0, nan);
    // An epsilon cycle that gains cost would let a search improve for ever. With the arc of -1
    // from state 1 to 2, a way back at 0.999 makes a cycle of -0.001, which is refused. States are
    // numbered 0 to 2, so 3 is the first that is missing.
    const std::pair<std::string, const char*> cases[] = {
        {withStart(fst::kNoStateId), "no start state"},
        {withStart(3), "missing state 3"},
        {withArc(StdArc(1, 0, 0, 3)), "missing state 3"},
        {withArc(StdArc(1, 0, 0, -1)), "missing state -1"},
        {withArc(StdArc(-1, 0, 0, 0)), "negative label"},
        {withArc(StdArc(1, -1, 0, 0)), "negative label"},
        {withArc(StdArc(1, 0, nan, 0)), "weight"},
        {withArc(StdArc(1, 0, -kInfiniteCost, 0)), "weight"},
        {Bytes(badFinal), "weight"},
        {withArc(StdArc(0, 0, 0.999f, 1)), "epsilon cycle"},
        {withArc(StdArc(0, 0, -1e-6f, 2)), "epsilon cycle"},
        {Bytes(fst::VectorFst<fst::LogArc>()), "arc type"},
        {"0 1 1 1\n1\n", "Not a binary"},
    };
    for (const auto& [bytes, message] : cases) {
        // The capture gives `bytes` a new name because C++17 lambdas cannot capture a structured
        // binding directly.
        EXPECT_THAT(ErrorOf([&bytes = bytes] { DecodingGraph(*fst::ParseFst(bytes)); }), HasSubstr(message));
    }
    // The limit itself: -1 + 1 is exactly 0, and such a cycle is allowed.
    EXPECT_NO_THROW(DecodingGraph(*fst::ParseFst(withArc(StdArc(0, 0, 1.0f, 1)))));
}

TEST(GraphReader, AFileCutShortIsAnError) {
    for (const std::string& bytes : AllForms()) {
        // Tries every length from nothing to one byte short of the whole, so the cut falls into
        // each field once.
        for (size_t size = 0; size < bytes.size(); ++size) {
            EXPECT_THAT(ErrorOf([&] { fst::ParseFst(bytes.substr(0, size)); }), HasSubstr("cut short")) << size;
        }
    }
}

TEST(GraphReader, ADamagedFileGivesAnErrorOrANormalSearch) {
    int numRefused = 0;
    int numSearched = 0;
    // Runs a complete decode, since damage that parses may still upset the search. Only
    // std::runtime_error counts as a refusal; any other exception fails the test.
    const auto search = [&](const std::string& bytes) {
        try {
            const DecodingGraph graph(*fst::ParseFst(bytes));
            // 30 frames with two scores each, one for each of the input labels 1 and 2.
            TableDecodable scores(Rows(30, {-1.0f, -2.0f}));
            LatticeFasterOnlineDecoder decoder(graph, {});
            decoder.InitDecoding();
            decoder.AdvanceDecoding(&scores);
            decoder.FinalizeDecoding();
            Lattice path;
            decoder.GetBestPath(&path, true);
            ++numSearched;
        } catch (const std::runtime_error&) {
            ++numRefused;
        }
    };
    Reported([&] {
        for (const std::string& bytes : AllForms()) {
            for (size_t position = 0; position < bytes.size(); ++position) {
                // The extremes of a byte, with and without the sign bit. In the top byte of a
                // count or a state number they make it huge or negative.
                for (const int value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
                    search(std::string(bytes).replace(position, 1, 1, static_cast<char>(value)));
                }
            }
        }
    });
    // Both outcomes must occur, or the loop would have tested only one side.
    EXPECT_GT(numRefused, 0);
    EXPECT_GT(numSearched, 0);
}

}  // namespace
}  // namespace kaldi::Testing
