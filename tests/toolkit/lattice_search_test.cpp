/*
 * Tests the lattice decoder, word lattices and endpoint rules against answers found by other
 * means. Random graphs and scores are composed into one graph of all paths, from which OpenFst or
 * a full enumeration gives the expected best paths. The same scores then go through the decoder,
 * which must be started with InitDecoding, advanced over frames, and may be reset or finalized
 * before its path or lattice is read. Both sides are turned into Path values, so that ids, words
 * and total costs can be compared directly.
 */
#include <limits>
#include <map>
#include <random>

#include <fst/arcsort.h>
#include <fst/compose.h>
#include <fst/shortest-path.h>
#include <fst/vector-fst.h>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/search/compact_lattice.h"
#include "toolkit/search/lattice_faster_online_decoder.h"
#include "toolkit/search/online_endpoint.h"

namespace kaldi::Testing {
namespace {

using fst::StdArc;
using fst::StdVectorFst;
using testing::ElementsAre;
using testing::HasSubstr;

// Input labels run from 1 to 6 and 0 is epsilon, so the score of an id is in column id - 1.
constexpr int kNumIds = 6;
constexpr float kTolerance = 1e-3f;

// Every state can emit. Epsilon arcs may be negative and lead to higher states, or with `cycles` also back at a price.
StdVectorFst RandomGraph(unsigned seed, int numStates, bool cycles = false) {
    std::mt19937 random(seed);
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    const auto cost = [&] { return std::uniform_real_distribution<float>(0, 2)(random); };
    StdVectorFst graph;
    graph.AddStates(numStates);
    graph.SetStart(0);
    for (int state = 0; state < numStates; ++state) {
        // The first arc goes to the next state in a ring, so each state can be reached and no path
        // gets stuck before the scores run out.
        for (const int next : {(state + 1) % numStates, below(numStates)}) {
            graph.AddArc(state, StdArc{1 + below(kNumIds), below(2) * below(4), cost(), next});
        }
        const int next = below(numStates);
        // An epsilon arc upwards costs at least -0.2. Without `cycles`, such arcs alone cannot
        // form a loop, as they all lead to higher states.
        if (next > state) {
            graph.AddArc(state, StdArc{0, below(3), cost() - 0.2f, next});
        } else if (cycles) {
            // The price of 0.2 per state stepped back outweighs what the climb can earn, so no
            // epsilon cycle has a negative cost and a cheapest path exists. Going 2, 3, 4 costs at
            // least -0.4, and the arc from 4 back to 2 at least 0.4. A self-loop costs at least 0.
            graph.AddArc(state, StdArc{0, below(3), cost() + 0.2f * static_cast<float>(state - next), next});
        }
        if (state % 3 == 0) {
            graph.SetFinal(state, cost());
        }
    }
    return graph;
}

Rows RandomScores(unsigned seed, int numFrames) {
    std::mt19937 random(seed);
    Rows scores(numFrames, std::vector<float>(kNumIds));
    for (std::vector<float>& row : scores) {
        std::generate(row.begin(), row.end(), [&] { return std::uniform_real_distribution<float>(-3, 1)(random); });
    }
    return scores;
}

// All paths of the graph over the scores.
StdVectorFst Unroll(StdVectorFst graph, const Rows& scores) {
    // The scores become a chain with one more state than there are frames. Between two neighbours
    // there is an arc for each id, and its cost is the negated score, since scores are better when
    // higher and costs when lower.
    StdVectorFst frames;
    frames.SetStart(frames.AddState());
    for (const std::vector<float>& row : scores) {
        const int next = frames.AddState();
        for (int id = 1; id <= kNumIds; ++id) {
            frames.AddArc(next - 1, StdArc(id, id, -row[id - 1], next));
        }
    }
    frames.SetFinal(frames.NumStates() - 1, 0);
    // Composition needs one side sorted on the labels that are matched. The graph came by value,
    // so sorting leaves the caller's graph alone.
    fst::ArcSort(&graph, fst::ILabelCompare<StdArc>());
    StdVectorFst paths;
    fst::Compose(frames, graph, &paths);
    return paths;
}

using PathsByWords = std::map<std::vector<int32_t>, Path>;

// The best path of each word sequence, by brute force.
void CollectPaths(const StdVectorFst& graph, int state, const Path& before, PathsByWords* paths) {
    // The recursion has no check for visited states, so the graph must be acyclic or it would not
    // end. Composition has already merged scores into arc weights, so everything is added to
    // graph_cost and just Total() can be compared with a decoder's path.
    if (graph.Final(state) != StdArc::Weight::Zero()) {
        Path path = before;
        path.weight.graph_cost += graph.Final(state).Value();
        // If the words are new, the path is stored and then compared with itself. Otherwise the
        // cheaper one stays, and on a tie the earlier one.
        Path& best = paths->emplace(path.words, path).first->second;
        best = path.weight.Total() < best.weight.Total() ? path : best;
    }
    for (fst::ArcIterator<StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next()) {
        const StdArc& arc = arcs.Value();
        Path path = before;
        // The comparison serves as a count of 0 or 1, so epsilon labels add nothing to the
        // sequence.
        path.ids.insert(path.ids.end(), arc.ilabel != 0, arc.ilabel);
        path.words.insert(path.words.end(), arc.olabel != 0, arc.olabel);
        path.weight.graph_cost += arc.weight.Value();
        CollectPaths(graph, arc.nextstate, path, paths);
    }
}

// The same walk over a word lattice, where one arc carries a word and a whole string of transition
// ids. Here a second path with the same words is a failure instead of a candidate, because
// determinization must leave one per word sequence.
void CollectPaths(const CompactLattice& lattice, StateId state, const Path& before, PathsByWords* paths) {
    const auto extended = [&](const CompactLatticeWeight& weight) {
        Path path = before;
        path.ids.insert(path.ids.end(), weight.transition_ids.begin(), weight.transition_ids.end());
        path.weight = path.weight + weight.costs;
        return path;
    };
    // A final weight can hold ids too, so they are appended before the path is stored. The checked
    // access with at() also covers an empty lattice, which has no state 0.
    if (const auto& final = lattice.states.at(state).final) {
        EXPECT_TRUE(paths->emplace(before.words, extended(*final)).second) << "a word sequence has two paths";
    }
    for (const CompactLattice::Arc& arc : lattice.states[state].arcs) {
        Path path = extended(arc.weight);
        path.words.push_back(arc.word);
        CollectPaths(lattice, arc.nextstate, path, paths);
    }
}

Path BestPath(const LatticeFasterOnlineDecoder& decoder, bool useFinalProbs = false) {
    Lattice lattice;
    EXPECT_TRUE(decoder.GetBestPath(&lattice, useFinalProbs));
    return ToPath(lattice);
}

// The parameter is keep_alternatives.
class LatticeSearch : public testing::TestWithParam<bool> {
protected:
    // The short interval makes pruning happen many times in these searches, and at frame counts
    // that do not line up with the steps of the tests.
    static LatticeFasterDecoderConfig Config() {
        LatticeFasterDecoderConfig config;
        config.prune_interval = 7;
        config.lattice_beam = 3;
        config.keep_alternatives = GetParam();
        return config;
    }

    // Members are built in this order, and the decoder needs the graph, so the graph has to come
    // first.
    const DecodingGraph mGraph{RandomGraph(1, 20)};
    TableDecodable mScores{RandomScores(1, 1600)};
    LatticeFasterOnlineDecoder mDecoder{mGraph, Config()};
};

INSTANTIATE_TEST_SUITE_P(, LatticeSearch, testing::Bool(),
                         [](const auto& info) { return info.param ? "Alternatives" : "BestPathsOnly"; });

TEST_P(LatticeSearch, BestPathIsOpenFstsShortestPath) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Odd seeds add epsilon cycles, so both kinds of graph are covered.
        const StdVectorFst source = RandomGraph(seed, 12, seed % 2 == 1);
        const Rows rows = RandomScores(seed, 60);
        StdVectorFst shortest;
        fst::ShortestPath(Unroll(source, rows), &shortest);
        PathsByWords paths;
        // The shortest path is a single one, so the map gets one entry, and walking it ends even
        // if the source graph had cycles.
        CollectPaths(shortest, shortest.Start(), {}, &paths);
        const Path& expected = paths.begin()->second;

        const DecodingGraph graph(source);
        TableDecodable scores(rows);
        LatticeFasterOnlineDecoder decoder(graph, Config());
        decoder.InitDecoding();
        decoder.AdvanceDecoding(&scores);
        // The result must be the same before and after finalizing. Final costs are asked for both
        // times, as a finalized decoder refuses to leave them out.
        for (const bool finalized : {false, true}) {
            if (finalized) {
                decoder.FinalizeDecoding();
            }
            const Path path = BestPath(decoder, true);
            EXPECT_EQ(path.ids, expected.ids);
            EXPECT_EQ(path.words, expected.words);
            EXPECT_NEAR(path.weight.Total(), expected.weight.Total(), kTolerance);
        }
    }
}

TEST_P(LatticeSearch, EveryPartialPathIsTheTraceBackOfItsEnd) {
    mDecoder.InitDecoding();
    Lattice lattice;
    for (int step = 0; step < 400; ++step) {
        // Steps of 1 to 5 frames add up to 1200 over the 400 rounds, which stays within the 1600
        // rows of scores.
        mDecoder.AdvanceDecoding(&mScores, 1 + step % 5);
        if (step % 90 == 89) {
            mDecoder.ResetDecoding(40);
        }
        // The same lattice is passed in again each round. In even rounds a copy is alive during
        // the update and must keep its old ids; in odd rounds there is none, so updating with and
        // without a sharer are both exercised.
        const Lattice copy = step % 2 == 0 ? lattice : Lattice();
        const Path copied = ToPath(copy);
        ASSERT_TRUE(mDecoder.GetBestPath(&lattice, step % 3 == 0));
        ASSERT_EQ(ToPath(copy).ids, copied.ids) << "a copy has changed";

        // The best path is a chain numbered from its start, so the walk back begins at the last
        // state and compares the arc that leaves the state before. Reaching the start exactly as
        // the trace ends shows that both have the same length.
        StateId state = lattice.NumStates() - 1;
        for (auto place = mDecoder.BestPathEnd(step % 3 == 0); !place.Done();) {
            LatticeArc traced;
            place = mDecoder.TraceBackBestPath(place, &traced);
            ASSERT_GT(state, 0);
            const LatticeArc& arc = lattice.Arcs(--state)[0];
            ASSERT_EQ(std::make_tuple(arc.ilabel, arc.olabel, arc.weight.Total()),
                      std::make_tuple(traced.ilabel, traced.olabel, traced.weight.Total()));
        }
        ASSERT_EQ(state, lattice.Start());
    }
}

TEST_P(LatticeSearch, SlidingResetMovesTheBaseFrameAndKeepsTheEndOfThePath) {
    // With 1000 frames ready and a start at frame 1000, there is nothing to decode yet.
    mScores.numReady = 1000;
    mDecoder.InitDecoding(1000);
    mDecoder.AdvanceDecoding(&mScores);
    EXPECT_EQ(mDecoder.NumFramesDecoded(), 0);

    mScores.numReady = 1600;
    mDecoder.AdvanceDecoding(&mScores, 150);
    // Just 150 frames have been decoded, fewer than the 200 to keep, so the base frame stays where
    // it was.
    mDecoder.ResetDecoding(200);
    EXPECT_EQ(mDecoder.BaseFrame(), 1000);
    mDecoder.AdvanceDecoding(&mScores, 350);
    mDecoder.AdvanceDecoding(&mScores, 0);
    EXPECT_EQ(mScores.requested.front(), 1000);
    EXPECT_EQ(mScores.requested.back(), 1499);

    // This copy keeps the full history from frame 1000 and later serves as the reference for the
    // decoder that is reset.
    LatticeFasterOnlineDecoder unreset = mDecoder;
    // Frame 1500 less the 200 kept gives the base 1300. A second reset with nothing decoded in
    // between must change nothing. The kept path has 199 ids for its 200 frames.
    for (int repeat = 0; repeat < 2; ++repeat) {
        mDecoder.ResetDecoding(200);
        EXPECT_EQ(mDecoder.BaseFrame(), 1300);
        EXPECT_EQ(mDecoder.NumFramesDecoded(), 200);
        EXPECT_EQ(BestPath(mDecoder).ids.size(), 199u);
    }
    Lattice raw;
    ASSERT_TRUE(mDecoder.GetRawLattice(&raw, false));
    EXPECT_EQ(raw.NumArcs(raw.Start()), 0u);

    mScores.requested.clear();
    mDecoder.AdvanceDecoding(&mScores);
    // Decoding resumes at the next new frame; the kept ones are not scored again.
    EXPECT_EQ(mScores.requested.front(), 1500);
    unreset.AdvanceDecoding(&mScores);
    mDecoder.FinalizeDecoding();
    const std::vector<int32_t> whole = BestPath(unreset, true).ids;
    // From base 1300 to frame 1600 there are 300 frames and so 299 ids, which must equal the tail
    // of the path that was not cut.
    EXPECT_EQ(BestPath(mDecoder, true).ids, std::vector<int32_t>(whole.end() - 299, whole.end()));

    mDecoder.InitDecoding();
    EXPECT_EQ(mDecoder.BaseFrame(), 0);
    EXPECT_EQ(mDecoder.NumFramesDecoded(), 0);
}

TEST_P(LatticeSearch, PruningLeavesFewTokensOfOldFrames) {
    mDecoder.InitDecoding();
    mDecoder.AdvanceDecoding(&mScores);
    Lattice raw;
    ASSERT_TRUE(mDecoder.GetRawLattice(&raw, false));
    // With alternatives the limit is 10 of the 20 graph states per frame on average, without them
    // 2, so tokens off the surviving paths have to be dropped as the search goes on.
    EXPECT_LT(raw.NumStates(), mScores.numReady * (GetParam() ? mGraph.NumStates() / 2 : 2));
}

TEST_P(LatticeSearch, AResetGivesBackWhatALongSearchGrew) {
    if (!HeapIsCounted()) {
        GTEST_SKIP() << "a sanitizer has replaced the allocator";
    }
    TableDecodable scores(RandomScores(2, 40000));
    const auto inUse = [&] {
        // The record of requested frames grows with the search as well. Assigning a new container
        // frees its memory, where clear() could keep the capacity and spoil the measurement.
        scores.requested = decltype(scores.requested)();
        return BytesInUse();
    };
    Lattice path;
    mDecoder.InitDecoding();
    mDecoder.AdvanceDecoding(&scores, 400);
    ASSERT_TRUE(mDecoder.GetBestPath(&path, false));
    mDecoder.ResetDecoding(200);
    // The baseline is taken after a search and a reset of the same size, so buffers that stay
    // allocated by design are already counted.
    const int64_t afterShortSearch = inUse();

    // Longer than any search between two resets of the engine, with its lists, tokens and best path.
    mDecoder.AdvanceDecoding(&scores);
    ASSERT_TRUE(mDecoder.GetBestPath(&path, false));
    path.DeleteStates();
    // First shows that the long search did grow, by over 50 bytes a frame or 2,000,000 in all;
    // otherwise the limit of 64 KiB after the reset would prove nothing.
    EXPECT_GT(inUse() - afterShortSearch, 40000 * 50);
    mDecoder.ResetDecoding(200);
    EXPECT_LT(inUse() - afterShortSearch, 64 << 10);
}

TEST_P(LatticeSearch, ComputedFramesAreDecodedAndThenReleased) {
    mDecoder.InitDecoding();
    mDecoder.AdvanceDecodingByNnetComputed(&mScores);
    mScores.numComputed = 20;
    mDecoder.AdvanceDecodingByNnetComputed(&mScores, 5);
    mDecoder.AdvanceDecodingByNnetComputed(&mScores);
    // The first call finds nothing computed and releases 0 frames. Of the 20 computed later, the
    // limit of 5 lets the second call take 5, and the third takes the remaining 15.
    EXPECT_THAT(mScores.deleted, ElementsAre(0, 5, 15));
    EXPECT_EQ(mDecoder.NumFramesDecoded(), 20);
}

TEST_P(LatticeSearch, RefusesMisuse) {
    Lattice lattice;
    EXPECT_THAT(ErrorOf([&] { mDecoder.AdvanceDecoding(&mScores); }), HasSubstr("InitDecoding"));
    EXPECT_THAT(ErrorOf([&] { mDecoder.GetBestPath(&lattice, false); }), HasSubstr("InitDecoding"));
    mDecoder.InitDecoding();
    // Five columns cannot serve a graph that uses input label 6, and the error must name that
    // label.
    TableDecodable tooFewIds(Rows(1, std::vector<float>(kNumIds - 1)));
    EXPECT_THAT(ErrorOf([&] { mDecoder.AdvanceDecoding(&tooFewIds); }), HasSubstr("input label 6"));
    EXPECT_THAT(ErrorOf([&] { mDecoder.ResetDecoding(0); }), HasSubstr("0 frames"));

    mDecoder.AdvanceDecoding(&mScores, 10);
    mDecoder.FinalizeDecoding();
    const std::string prefix = "You cannot call FinalizeDecoding() and then call ";
    EXPECT_THAT(ErrorOf([&] { mDecoder.GetBestPath(&lattice, false); }),
                HasSubstr(prefix + "BestPathEnd() with use_final_probs == false"));
    EXPECT_THAT(ErrorOf([&] { mDecoder.GetRawLattice(&lattice, false); }),
                HasSubstr(prefix + "GetRawLattice() with use_final_probs == false"));
    EXPECT_THAT(ErrorOf([&] { mDecoder.AdvanceDecoding(&mScores); }), HasSubstr("InitDecoding"));
    EXPECT_THAT(ErrorOf([&] { mDecoder.ResetDecoding(5); }), HasSubstr("InitDecoding"));
    // The refused calls have left the search intact: the path still covers the 10 frames decoded
    // before it was finalized.
    EXPECT_EQ(BestPath(mDecoder, true).ids.size(), 10u);

    LatticeFasterDecoderConfig config = Config();
    config.prune_interval = 0;
    EXPECT_THAT(ErrorOf([&] { LatticeFasterOnlineDecoder(mGraph, config); }), HasSubstr("prune_interval 0"));
}

TEST_P(LatticeSearch, ScoresThatAreNotNumbersEndThePathsUntilTheNextStart) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInfiniteCost, -kInfiniteCost}) {
        Rows rows = RandomScores(2, 40);
        // Row 9 gives no id a usable score, so no path can get past it, while the rows before and
        // after are normal.
        rows[9].assign(kNumIds, bad);
        TableDecodable scores(rows);
        Lattice lattice;
        const std::string warnings = Reported([&] {
            mDecoder.InitDecoding();
            mDecoder.AdvanceDecoding(&scores, 20);
            EXPECT_FALSE(mDecoder.GetRawLattice(&lattice, false));
            mDecoder.ResetDecoding(5);
            mDecoder.FinalizeDecoding();
            EXPECT_FALSE(mDecoder.GetBestPath(&lattice, true));
        });
        EXPECT_EQ(lattice.NumStates(), 0);
        EXPECT_EQ(mDecoder.FinalRelativeCost(), kInfiniteCost);
        const std::string once = "Error, no surviving tokens: frame is ";
        // Equal first and last positions mean that the message is not repeated for later frames.
        // They would also be equal if it were missing, which the loop below rules out.
        EXPECT_EQ(warnings.find(once), warnings.rfind(once));
        for (const char* text : {once.c_str(), "No tokens alive [doing pruning]", "no tokens active on frame",
                                 "No tokens alive at end of file", "No final token found."}) {
            EXPECT_THAT(warnings, HasSubstr(text));
        }

        // Starting again behind the bad row must clear the failure, and the 20 rows left give 20
        // ids. The decoder is then reused for the next bad value.
        mDecoder.InitDecoding(20);
        mDecoder.AdvanceDecoding(&scores);
        EXPECT_EQ(BestPath(mDecoder).ids.size(), 20u);
    }
}

TEST(WordLattice, HoldsTheBestAlignmentOfEveryWordSequenceInTheBeam) {
    for (unsigned seed = 0; seed < 10; ++seed) {
        SCOPED_TRACE(seed);
        // Six states, eight frames and no cycles keep the full enumeration finite and small.
        const StdVectorFst source = RandomGraph(seed, 6);
        const Rows rows = RandomScores(seed, 8);
        const StdVectorFst unrolled = Unroll(source, rows);
        PathsByWords expected;
        CollectPaths(unrolled, unrolled.Start(), {}, &expected);

        LatticeFasterDecoderConfig config;
        config.prune_interval = 3;
        config.lattice_beam = 4;
        const DecodingGraph graph(source);
        TableDecodable scores(rows);
        LatticeFasterOnlineDecoder decoder(graph, config);
        decoder.InitDecoding();
        decoder.AdvanceDecoding(&scores);
        // Half of the seeds finalize first, so the lattice is checked in both states of the
        // decoder.
        if (seed % 2 == 0) {
            decoder.FinalizeDecoding();
        }
        Lattice raw;
        ASSERT_TRUE(decoder.GetRawLattice(&raw, true));
        PathsByWords found;
        CollectPaths(DeterminizeLatticePruned(raw, config.lattice_beam, config.det_opts), 0, {}, &found);

        const Path best = BestPath(decoder, true);
        size_t numInBeam = 0;
        for (const auto& [words, path] : expected) {
            // Paths within the beam of 4 must be present with the same alignment. Costs may differ
            // by ten times delta, as determinization works with that tolerance.
            if (path.weight.Total() < best.weight.Total() + config.lattice_beam) {
                ++numInBeam;
                ASSERT_EQ(found.count(words), 1u);
                EXPECT_EQ(found[words].ids, path.ids);
                EXPECT_NEAR(found[words].weight.Total(), path.weight.Total(), 10 * config.det_opts.delta);
            }
        }
        // Guards against an empty proof: the beam must hold more than one word sequence, and
        // pruning must have left some out.
        EXPECT_GT(numInBeam, 1u);
        EXPECT_LT(found.size(), expected.size());

        // No memory at all forces a narrower beam. The best word sequence has to survive that,
        // while others are lost.
        config.det_opts.max_mem = 0;
        // Entries from the first run would look like second paths for the same words.
        found.clear();
        EXPECT_THAT(Reported([&] {
                        CollectPaths(DeterminizeLatticePruned(raw, config.lattice_beam, config.det_opts), 0, {},
                                     &found);
                    }),
                    HasSubstr("narrowing"));
        EXPECT_EQ(found.count(best.words), 1u);
        EXPECT_LT(found.size(), numInBeam);
    }
}

TEST(Lattice, OnlyALinearOneHasASymbolSequence) {
    Lattice lattice;
    // The old value shows that an empty lattice counts as linear and clears the output.
    std::vector<int32_t> ids = {9};
    EXPECT_TRUE(fst::GetLinearSymbolSequence(lattice, &ids, nullptr, nullptr));
    EXPECT_TRUE(ids.empty());

    lattice.SetStart(lattice.AddState());
    lattice.AddArc(0, {1, 0, {}, lattice.AddState()});
    lattice.AddArc(1, {2, 0, {}, lattice.AddState()});
    lattice.SetFinal(2, LatticeWeight::One());
    EXPECT_TRUE(fst::GetLinearSymbolSequence(lattice, &ids, nullptr, nullptr));
    // An extra arc at state 0 makes a fork, and one at the final state 2 a loop. Either way the
    // answer is no, the ids of the last success stay in place, and the lattice that was copied
    // must not change.
    for (const StateId state : {0, 2}) {
        Lattice branched = lattice;
        branched.AddArc(state, {3, 0, {}, 2});
        EXPECT_EQ(branched.Arcs(0)[0].ilabel, 1);
        EXPECT_FALSE(fst::GetLinearSymbolSequence(branched, &ids, nullptr, nullptr));
        EXPECT_THAT(ids, ElementsAre(1, 2));
    }
}

TEST(Endpoint, TrailingSilenceIsCountedOnTheBestPath) {
    TransitionModel transitions;
    ReadKaldiObject(DodazOreduz::Testing::DataPath("model/final.mdl"), &transitions);
    const int32 silence = 1;
    const int32 speech = transitions.NumTransitionIds();
    const std::string silencePhones = "7:" + std::to_string(transitions.TransitionIdToPhone(silence));
    StdVectorFst source;
    source.SetStart(source.AddState());
    // The 0 is an epsilon arc that uses no frame, so seven arcs take six frames. It must not break
    // or lengthen the run of silence, hence the counts 1, 2, 0, 1, 2, 3 below.
    for (const int32 id : {silence, silence, speech, silence, 0, silence, silence}) {
        const int next = source.AddState();
        source.AddArc(next - 1, StdArc(id, 0, 0, next));
    }
    const DecodingGraph graph(source);
    TableDecodable scores(Rows(6, std::vector<float>(transitions.NumPdfs())), &transitions);
    LatticeFasterOnlineDecoder decoder(graph, {});
    decoder.InitDecoding();

    OnlineEndpointConfig config;
    // Before the first frame the answer is no without parsing this text, which would otherwise
    // raise an error like the bad options below.
    config.silence_phones = "not looked at";
    EXPECT_FALSE(EndpointDetected(config, transitions, 1.0f, decoder));
    for (const int32 expected : {1, 2, 0, 1, 2, 3}) {
        decoder.AdvanceDecoding(&scores, 1);
        EXPECT_EQ(TrailingSilenceLength(transitions, silencePhones, decoder), expected);
    }
    config.silence_phones = silencePhones;
    // The last argument is the frame length in seconds. No state is final, so the relative cost is
    // infinite and a long silence is needed: 3 frames of 0.6 make 1.8 seconds, too few, while 3 of
    // 0.7 make 2.1, enough.
    EXPECT_FALSE(EndpointDetected(config, transitions, 0.6f, decoder));
    EXPECT_TRUE(EndpointDetected(config, transitions, 0.7f, decoder));
    for (const std::string bad : {"1::2", "1:", "1:2;", "x"}) {
        EXPECT_THAT(ErrorOf([&] { TrailingSilenceLength(transitions, bad, decoder); }),
                    HasSubstr("Bad --silence-phones option in endpointing config: " + bad));
    }
}

TEST(Endpoint, EachRuleHasItsThresholds) {
    // Frames last 0.01 seconds, and the cases sit close to either side of a limit. With 0.51
    // seconds of silence, a cost of 2 ends the utterance and 2.1 does not. Silence throughout ends
    // it after 5.01 seconds but not after 4.99, even at cost 0, and 20.01 seconds end it with no
    // silence at all.
    const struct {
        int32 frames;
        int32 silence;
        float relativeCost;
        bool ended;
    } cases[] = {
        {499, 499, 0, false}, {501, 501, kInfiniteCost, true}, {100, 49, 0, false},
        {100, 51, 2, true},   {100, 51, 2.1f, false},          {200, 101, 8, true},
        {200, 101, 9, false}, {300, 201, kInfiniteCost, true}, {1999, 0, 0, false},
        {2001, 0, 100, true},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(EndpointDetected({}, test.frames, test.silence, 0.01f, test.relativeCost), test.ended)
            << test.frames << " " << test.silence << " " << test.relativeCost;
    }
}

}  // namespace
}  // namespace kaldi::Testing
