// Scenes 405, 407 and 408 through the engine class.

#include <algorithm>
#include <random>

#include "support/sample_networks.h"
#include "support/test_paths.h"
#include "system/composite_host.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::AnyOf;
using testing::Each;
using testing::IsEmpty;
using testing::SizeIs;

// Plays several tracks at once into real composites and checks which channel wakes, with what
// score, and what audio is reported. A test edits the configuration first, then initialises,
// begins a run and plays. Play paces its writes by the lockstep detector, and PlayThroughSync also
// waits in the log until the members have been asked to sync, then plays on so that they can
// answer. Play also keeps a copy of each track, with which reported audio is compared. Finish
// comes before a final count of events, since nothing can arrive after it.
constexpr char kWakeWord[] = "小棠小棠";
constexpr size_t kSamplesPerMs = 16;
// 20 ms, or 320 samples of one track.
constexpr size_t kBlockSamples = 20 * kSamplesPerMs;
// 48,000 samples of 16 bits, which is 3 s.
constexpr int kReportBytes = 96000;

constexpr char kTwoTdnnMembers[] = "[[0, 0, 2, 0, false]]";
// The end-to-end member has blocks of its own, so that it can be played chords while the others hear speech.
constexpr char kBothSides[] = "[[0, 0, 2, 0, false], [4, 2, 2, 2, true]]";

// Cut, or filled with silence.
Samples Lasting(size_t ms, Samples samples) {
    samples.resize(ms * kSamplesPerMs);
    return samples;
}

Samples WithNoise(Samples samples, int amplitude) {
    // Seeded by default, so each call makes the same noise and scores repeat from run to run.
    std::minstd_rand random;
    for (int16_t& sample : samples) {
        // An amplitude of 300 gives 601 values, from -300 to 300. The remainder is made signed
        // before the subtraction. The sum is not clamped, so the clip needs that much headroom.
        sample = static_cast<int16_t>(sample + static_cast<int>(random() % (2 * amplitude + 1)) - amplitude);
    }
    return samples;
}

bool Holds(const Samples& whole, const Samples& part) {
    // An empty part is found in any audio that is not empty. A check that a report lies in what
    // was played therefore needs a second one, that the report holds something known.
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

class MultiChannel : public CompositeHost {
protected:
    // All audio is decoded, so that a silent channel answers a sync request as soon as the others.
    MultiChannel() { SetVoiceVariance(0); }

    // A channel of zeros has no variance, so with 1 it is not decoded, and with 0 it is.
    void SetVoiceVariance(int least) const {
        mResources.EditJson("wakeup_config.json",
                            [=](Json::Value& root) { root["AsrParams"]["Recognition"][1] = least; });
    }

    // Sets the strategy as well, back to 0 unless one is given.
    void SetRows(const std::string& rows, int strategy = 0) const {
        mResources.EditJson("wakeup_config.json", [&](Json::Value& root) {
            root["CompositeParam"]["DecoderInfo"] = ParseJson(rows);
            root["CompositeParam"]["CompositeWakeupStrategy"] = strategy;
        });
    }

    void InstallSpotter(ChordSpotter::Executor executor, int channelNum) const {
        Json::Value changes;
        // Puts the model among the resources and points the configuration at it. A start reads
        // this, so it may follow the initialisation.
        changes["E2EDecoderParams"] = ChordSpotter{executor, /*streaming=*/true, channelNum}.Install(mResources.Path());
        Configure(changes);
    }

    void InitWith(int scene, int channels, size_t tdnnMembers) {
        // Counts just the members that get audio. With too high a number, Play would wait for
        // calls that do not come.
        mLockstep->SetMembers(tdnnMembers);
        ASSERT_EQ(Init(scene, R"({"channel_cnt": )" + std::to_string(channels) + "}"), kSuccess);
    }

    void Begin() {
        // Play derives the number of buffers from the writes of this run, so the count has to
        // begin again with it.
        mWrites = 0;
        mPlayed.clear();
        ASSERT_EQ(Start(), kSuccess);
    }

    // An end-to-end member cannot be waited for. But normalised audio is never dropped for lag, and this peak leaves it
    // as it is; so such a member may fall behind by its queue's five seconds.
    void BeginWithE2E() {
        Begin();
        mEngine.SetParameter(R"({"enable_dbnorm": 23197})");
    }

    // One block of each track in each write, and never so far ahead of the TDNN members that they would drop any.
    void Play(const std::vector<Samples>& tracks) {
        constexpr size_t kBuffersAhead = 9;
        const Samples audio = Interleave(tracks);
        const size_t writeSamples = tracks.size() * kBlockSamples;
        mPlayed.resize(tracks.size());
        // Two tracks make writes of 640 samples, 320 from each in turn. The audio must be a whole
        // number of writes, or the iterator would step past its end.
        for (auto next = audio.begin(); next != audio.end(); next += writeSamples) {
            // Two writes of 20 ms make one buffer. Write 30 belongs to buffer 15 and so waits
            // until the members have begun on 6. The minimum keeps the unsigned difference at 0
            // for the first nine buffers.
            const size_t buffers = mWrites++ / 2;
            mLockstep->WaitUntilTaken(buffers - std::min(buffers, kBuffersAhead));
            Write({next, next + writeSamples});
            for (size_t i = 0; i < tracks.size(); ++i) {
                // Taken from the interleaved audio, so that the copy includes the silence added to
                // a shorter track.
                mPlayed[i].insert(mPlayed[i].end(), next + i * kBlockSamples, next + (i + 1) * kBlockSamples);
            }
        }
    }

    // Plays the tracks, waits until `others` members have been asked to sync, and gives them audio to answer at.
    void PlayThroughSync(const std::vector<Samples>& tracks, size_t others) {
        // The log keeps the lines of earlier syncs, so just the new ones may count.
        const size_t before = mLog.Count("sync chunk: ");
        Play(tracks);
        WaitForLog("sync chunk: ", before + others);
        Play(std::vector(tracks.size(), Silence(600)));
    }

    Samples ReportAudio(const Json::Value& report, int channel) {
        int length = -1;
        const auto bytes = mEngine.GetCloudReportData(report["DecoderId"].asUInt(), channel, length);
        // Without a report the pointer is null and the length must stay as it was. The caller then
        // gets an empty vector.
        EXPECT_EQ(length, bytes ? kReportBytes : -1);
        Samples samples(bytes ? length / sizeof(int16_t) : 0);
        std::copy_n(bytes.get(), samples.size() * sizeof(int16_t), reinterpret_cast<unsigned char*>(samples.data()));
        return samples;
    }

    // The word lies between 0.5 and 1.94 s.
    const Samples mWake = Lasting(2600, ClipSamples("wake_1.wav"));
    // Beside longer tracks this is played as silence.
    const Samples mNone;
    std::vector<Samples> mPlayed;  // In this run.

private:
    size_t mWrites = 0;
};

class EachMultiChannelScene : public MultiChannel, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(, EachMultiChannelScene, testing::Values(405, 407, 408), testing::PrintToStringParamName());

TEST_P(EachMultiChannelScene, TwoChannelsWakeOnceWithTheBetterScore) {
    InitWith(GetParam(), 2, 2);
    Begin();
    // The better channel is first the second one, then the first, in one run, so neither a fixed
    // channel nor the choice made before can pass.
    for (const int clean : {1, 0}) {
        std::vector<Samples> tracks(2, WithNoise(mWake, 300));
        tracks[clean] = mWake;
        // The member that wakes asks the other one, hence one sync.
        PlayThroughSync(tracks, 1);

        const Json::Value result = Next(kEventResult);
        EXPECT_EQ(result["result_type"], "wakeup");
        EXPECT_EQ(result["word"], kWakeWord);
        EXPECT_EQ(result["channel"], clean);
        ASSERT_EQ(result["ResultInfo"].size(), 2u);
        for (const Json::Value& entry : result["ResultInfo"]) {
            EXPECT_EQ(entry["Word"], kWakeWord);
            // The result repeats the score of the clean channel, and the noisy one must be
            // strictly lower.
            EXPECT_TRUE(entry["ChannelNum"] == clean ? entry["Score"] == result["score"]
                                                     : entry["Score"] < result["score"])
                << result;
        }
    }
    // A similar phrase and a different one, neither of which may add a third result. The silence
    // behind them gives the members time to decode their ends.
    Play({ClipSamples("near_wang.wav"), ClipSamples("other_1.wav")});
    Play({Silence(600), mNone});
    Finish();

    EXPECT_THAT(All(kEventResult), SizeIs(2));
    EXPECT_THAT(mHeard->Types(), Each(AnyOf(kEventInitFinished, kEventStarted, kEventResult)));
    // Play's pacing is there to keep the members from falling so far behind.
    EXPECT_FALSE(mLog.Contains("decoding progress accumulated"));
}

// After 300 s a member rebuilds its search, whose frames then count from 0 again.
TEST_F(MultiChannel, AWordHasTheSameEnergyHoweverLateItComes) {
    InitWith(405, 1, 1);
    Begin();
    // The clip's first 100 ms lie before the word, so they can be repeated for as long as needed.
    const Samples roomTone = Lasting(100, mWake);
    std::vector<float> energies;
    for (const size_t wordMs : {1000, 10'000, 302'000}) {
        // Begin has emptied mPlayed, so one piece must be played before its first track can be
        // asked for its size. The word begins 500 ms into the clip: for 10,000 ms the room tone
        // lasts until 9,500.
        do {
            Play({roomTone});
        } while (mPlayed[0].size() < (wordMs - 500) * kSamplesPerMs);
        Play({mWake});
        energies.push_back(Next(kEventResult)["energy"].asFloat());
    }
    // Without this, energies that were all 0 would count as equal.
    EXPECT_GT(energies[0], 40.0f);
    EXPECT_THAT(energies, Each(testing::FloatNear(energies[0], 1.0f)));
}

// Every 300 s a member rebuilds its search. The new one must not lose a word that the old one had begun on, nor find
// again one that it had just found.
TEST_F(MultiChannel, AWordAtTheRebuildWakesOnce) {
    InitWith(405, 1, 1);
    Begin();
    const Samples roomTone = Lasting(100, mWake);
    const auto playWordAt = [&](size_t wordMs) {
        do {
            Play({roomTone});
        } while (mPlayed[0].size() < (wordMs - 500) * kSamplesPerMs);
        Play({mWake});
        // Gives the new search time to find the word a second time, if it were going to.
        Play({Lasting(2000, mNone)});
    };
    playWordAt(299'700);  // It lasts until 301.14 s.
    EXPECT_EQ(Next(kEventResult)["word"], kWakeWord);
    // The clip ends at 599.7 s and the silence at 601.7 s, so the second rebuild falls into that
    // silence, just after the word was found.
    playWordAt(597'600);  // It ends at 599.04 s.
    EXPECT_EQ(Next(kEventResult)["word"], kWakeWord);
    Finish();
    EXPECT_THAT(All(kEventResult), SizeIs(2));
}

// One channel is written, while the rows provide for more members. If the idle ones were waited
// for, the sync would not end and no result would come; nor may they appear in the result.
TEST_F(MultiChannel, MembersWithoutAudioAreNotWaitedFor) {
    InstallSpotter(ChordSpotter::kNpuSdk, 2);
    for (const char* rows :
         {kTwoTdnnMembers, "[[0, 0, 2, 0, false], [4, 2, 2, 0, true]]", "[[0, 0, 1, 0, false], [0, 0, 1, 0, false]]"}) {
        SCOPED_TRACE(rows);
        SetRows(rows);
        InitWith(407, 1, 1);
        Begin();
        Play({mWake});
        const Json::Value result = Next(kEventResult);
        EXPECT_EQ(result["word"], kWakeWord);
        EXPECT_EQ(result["ResultInfo"].size(), 1u);
        Finish();
    }
}

TEST_F(MultiChannel, RowsThatCannotBeBuiltFailTheInitialisation) {
    // These rows are good, and fail for want of channels. The other cases have two channels and
    // fail by their rows.
    const std::pair<const char*, int> cases[] = {{kTwoTdnnMembers, 0},
                                                 {"[[0, 0, 2, 0, false], [7, 2, 2, 0, true]]", 2},
                                                 {"[[5, 0, 2, 0, false]]", 2},
                                                 {"[[0, 0, 21, 0, false]]", 2}};
    for (const auto& [rows, channels] : cases) {
        SetRows(rows);
        EXPECT_EQ(Init(405, R"({"channel_cnt": )" + std::to_string(channels) + "}"), kErrorGeneral) << rows;
        // Even a failed initialisation has to be destroyed before the next.
        mEngine.DestroyEngine();
    }
}

TEST_F(MultiChannel, AFailedMemberLeavesNoThreadAndTheNextStartWorks) {
    // Without its section the end-to-end member has a feature dimension that it cannot stream.
    SetRows(kBothSides);
    InitWith(407, 2, 2);
    EXPECT_EQ(Start(), kErrorGeneral);
    // Neither kind of thread may have left a line in the log, so the start must fail before it
    // launches any.
    EXPECT_FALSE(mLog.Contains("decode thread") || mLog.Contains("composite thread"));

    // Mended without a new initialisation, since the start reads the section again.
    InstallSpotter(ChordSpotter::kNpuSdk, 2);
    BeginWithE2E();
    // Tracks 0 and 1 go to the TDNN members, 2 and 3 to the end-to-end one. The word on track 1
    // makes its member ask the two others.
    PlayThroughSync({mNone, mWake, mNone, mNone}, 2);
    EXPECT_EQ(Next(kEventResult)["channel"], 1);
}

TEST_F(MultiChannel, Nnet2MembersDoNotStartBesideAnNnet3One) {
    WriteFile(mResources.ModelPath(), SampleNnet3Model());
    // The model is now an nnet3 one. A row of type 1 starts alone; with a row of type 0 beside it
    // the whole start fails, not just that member.
    for (const auto& [rows, code] : {std::pair("[[1, 0, 2, 0, false]]", kSuccess),
                                     std::pair("[[1, 0, 1, 0, false], [0, 1, 1, 1, false]]", kErrorGeneral)}) {
        SetRows(rows);
        InitWith(405, 2, 2);
        EXPECT_EQ(Start(R"({"half_model": false})"), code) << rows;
        Finish();
    }
}

TEST_F(MultiChannel, AStopInMidCycleReturnsAndLeavesNothingBehind) {
    // The silent channel is never decoded, and so never answers.
    SetVoiceVariance(1);
    InitWith(408, 2, 2);
    Begin();
    PlayThroughSync({mNone, mWake}, 1);
    // The composite is still waiting for an answer that will not come, and the stop must end that
    // wait. The log line shows that the thread was gone when the stop returned.
    mEngine.StopRecognize();
    EXPECT_TRUE(mLog.Contains("composite thread exit"));

    SetVoiceVariance(0);
    Begin();
    PlayThroughSync({WithNoise(mWake, 300), mNone}, 1);
    const Json::Value result = Next(kEventResult);
    EXPECT_EQ(result["channel"], 0);
    // The silent channel is decoded now, so it answers, but it heard nothing and scores 0.
    EXPECT_EQ(result["ResultInfo"][1]["Score"], 0.0);
    Finish();
    // The interrupted cycle gave no result, neither at the stop nor in the next run.
    EXPECT_THAT(All(kEventResult), SizeIs(1));
}

TEST_F(MultiChannel, ALowThresholdReportComesOnlyFromTheChosenChannel) {
    InitWith(405, 2, 2);
    Begin();
    // The thresholds of 2 are out of reach for a score, so an ordinary wake-up cannot happen and
    // just the low ones can be met.
    mEngine.SetParameter(R"({"score_judge_params": [2, 0.03, -0.1, 2, 0.1, 0],
                             "lowThresReportEnabled": true, "lowThresReportChannel": 1})");
    // Both channels hear the same clip, so the setting alone decides between them.
    Play({mWake, mWake});
    // Makes sure that there is at least one result; the loop below would pass with none.
    Next(kEventResult);
    Finish();
    for (const Json::Value& result : All(kEventResult)) {
        EXPECT_EQ(result["result_type"], "low_thres_report");
        EXPECT_EQ(result["channel"], 1);
    }
}

// Both utterances and the chord end at 2 s, where the end-to-end member wakes and asks the others what they hear.
TEST_F(MultiChannel, AMistakenCommandSuppressesTheEndToEndSideUnlessATdnnChannelHeardTheWord) {
    const Samples command = ReadWav(TestDataPath("composite/mistaken_command.wav"));
    // Silence in front makes the command end at exactly 2 s. It must not be longer than that, as
    // the difference is unsigned.
    const Samples mistaken = Join({Samples(2000 * kSamplesPerMs - command.size()), command});
    const Samples chord = Join({Silence(1600), WakeChord()});
    // Nothing heard: the chord wakes. The command on channel 0: it does not. The command on
    // channel 0 and the word on channel 1: it does again.
    const struct {
        Samples first, second;
        const char* decidingLine;
        size_t wakeups;
    } cases[] = {
        {mNone, mNone, "find e2e wakeup word", 1},
        {mistaken, mNone, "find target word, channel: 0, cnt: 1, word: 声音小一点", 0},
        {mistaken, Lasting(2000, mWake), "find tdnn wakeup word, channel: 1", 1},
    };

    SetRows(kBothSides);
    InstallSpotter(ChordSpotter::kNpuSdk, 2);
    // The command has to be recognised as a mistaken one without this list in the file.
    mResources.EditJson("wakeup_config2.json", [](Json::Value& root) { root.removeMember("mistake_cmd_word_list"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decidingLine);
        // All looks at the whole record, so the events of the case before would be counted again.
        mHeard->Clear();
        InitWith(407, 2, 2);
        BeginWithE2E();
        // The TDNN members only listen: no score reaches these thresholds.
        mEngine.SetParameter(R"({"score_judge_params": [2, 2, 2, 2, 2, 2]})");
        PlayThroughSync({c.first, c.second, mNone, chord}, 2);
        // A count of 0 might otherwise mean that the decision had not been made yet.
        WaitForLog(c.decidingLine);
        Finish();

        const std::vector<Json::Value> results = All(kEventResult);
        ASSERT_THAT(results, SizeIs(c.wakeups));
        for (const Json::Value& result : results) {
            EXPECT_EQ(result["word"], kWakeWord);
            // The chord is on track 3, the second of the end-to-end tracks, which the result calls
            // channel 1.
            EXPECT_EQ(result["channel"], 1);
            EXPECT_EQ(result["ResultInfo"][0]["decoder_type_id"], 4);
        }
    }
}

TEST_F(MultiChannel, StrategyOneTakesTheBestEndToEndChannel) {
    // Chords of 13 and 14 frames, which score 0.73 and 0.88.
    const Samples weaker = Join({Silence(320), WakeChord(280), Silence(400)});
    const Samples stronger = Join({Silence(300), WakeChord(300), Silence(400)});
    // The end-to-end row begins at the same block as the TDNN one, so two tracks serve both sides.
    SetRows("[[0, 0, 2, 0, false], [4, 2, 2, 0, true]]", /*strategy=*/1);
    // Both ways to run the model must give the same choice and the same scores.
    for (const auto executor : {ChordSpotter::kNpuSdk, ChordSpotter::kSecondRuntime}) {
        SCOPED_TRACE(executor);
        InstallSpotter(executor, 2);
        InitWith(407, 2, 2);
        BeginWithE2E();
        PlayThroughSync({weaker, stronger}, 2);

        const Json::Value result = Next(kEventResult);
        EXPECT_EQ(result["channel"], 1);
        EXPECT_NEAR(result["score"].asDouble(), ChordSpotter::ScoreOf(14), 0.01);
        ASSERT_EQ(result["ResultInfo"].size(), 2u);
        EXPECT_NEAR(result["ResultInfo"][0]["Score"].asDouble(), ChordSpotter::ScoreOf(13), 0.01);
        Finish();
    }
}

TEST_F(MultiChannel, GruMembersTellTheChordsApartOnTheirChannels) {
    SetRows("[[4, 0, 2, 0, false]]");
    InstallSpotter(ChordSpotter::kGru, 1);
    // Nobody calls the lockstep detector here, so Play must not wait for it.
    InitWith(407, 2, /*tdnnMembers=*/0);
    BeginWithE2E();
    // Each channel has a member of its own, and the one that hears the wake chord asks the other,
    // hence one sync.
    PlayThroughSync({Join({Silence(200), OtherChord()}), Join({Silence(200), WakeChord()})}, 1);

    const Json::Value result = Next(kEventResult);
    EXPECT_EQ(result["channel"], 1);
    EXPECT_GT(result["score"].asDouble(), ChordSpotter::kThreshold);
    EXPECT_EQ(result["ResultInfo"][1]["Score"], 0.0);
}

TEST_F(MultiChannel, EachSideReportsOnceInAHoldWithItsChannelsAudio) {
    constexpr int kHoldWrites = 1000;
    SetRows(kBothSides);
    InstallSpotter(ChordSpotter::kNpuSdk, 2);
    Configure(ParseJson(R"({"E2EDecoderCloudThres": [[2], [0.6]], "CloudReportParams": [)" +
                        std::to_string(kHoldWrites) + "]}"));
    InitWith(407, 2, 2);

    // Both sides ask for a report, one after the other; then the run ends.
    const auto speakAndChime = [this] {
        constexpr char kAsked[] = ", report, report info";
        const size_t before = mLog.Count(kAsked);
        BeginWithE2E();
        mEngine.SetParameter(R"({"CloudSwitch": true})");
        // Two pieces from before the word put its start at 1.3 s and make the track 3.4 s long,
        // like the noise beside it. The report's 3 s then have sound in front of the word too.
        const Samples speech = Join({Lasting(400, mWake), Lasting(400, mWake), mWake});
        PlayThroughSync({WithNoise(Silence(3400), 20), speech, mNone, mNone}, 2);
        Next(kEventResult);
        // The first side must have asked before the second one hears its chord, which fixes the
        // order of the reports.
        WaitForLog(kAsked, before + 1);
        PlayThroughSync({mNone, mNone, OtherChord(), Join({WakeChord(), Silence(200)})}, 2);
        WaitForLog(kAsked, before + 2);
        // A stop, not a destroy, so that the reported audio can still be fetched.
        mEngine.StopRecognize();
    };

    int length = -1;
    // No run has taken place, so there is nothing to fetch, and the length must stay untouched.
    EXPECT_FALSE(mEngine.GetCloudReportData(1, 1, length) || mEngine.GetCloudReportData(2, 3, length));
    EXPECT_EQ(length, -1);

    speakAndChime();
    // Begin empties mPlayed, and the reports are compared after it.
    const std::vector<Samples> played = mPlayed;
    Begin();  // Its event comes behind those of the run before.
    const std::vector<Json::Value> reports = All(kEventReport);
    ASSERT_THAT(reports, SizeIs(2));
    EXPECT_EQ(reports[0]["report_type"], "tdnn");
    EXPECT_EQ(reports[0]["word"], kWakeWord);
    EXPECT_EQ(reports[0]["channel"], 1);
    EXPECT_TRUE(Holds(played[1], ReportAudio(reports[0], 1)));
    EXPECT_TRUE(Holds(ReportAudio(reports[0], 1), Lasting(1900, mWake)));
    // A TDNN member reports its own channel alone.
    EXPECT_THAT(ReportAudio(reports[0], 0), IsEmpty());

    EXPECT_EQ(reports[1]["report_type"], "e2e");
    EXPECT_EQ(reports[1]["channel"], 3);
    EXPECT_TRUE(Holds(played[3], ReportAudio(reports[1], 3)));
    EXPECT_TRUE(Holds(ReportAudio(reports[1], 3), WakeChord()));
    // The end-to-end member decodes both its channels together and reports the audio of both, not
    // just of the one that woke.
    EXPECT_TRUE(Holds(ReportAudio(reports[1], 2), OtherChord()));
    mEngine.StopRecognize();

    // The holds outlast a run, and end with the writes of another. Empty ones count too, and cost no decoding.
    speakAndChime();
    Begin();
    // The log showed that both sides asked again, but in the hold no event may follow.
    EXPECT_THAT(All(kEventReport), SizeIs(2));
    for (int i = 0; i < kHoldWrites; ++i) {
        Write({});
    }
    mEngine.StopRecognize();
    speakAndChime();
    Finish();
    // Two reports from before the hold and two from after it.
    EXPECT_THAT(All(kEventReport), SizeIs(4));
}

TEST_F(MultiChannel, ABatchThatBeginsAtAnOddChannelGivesTheRightAudio) {
    // The row begins at channel 1, so track 0 is reported as channel 1 and track 1 as channel 2.
    SetRows("[[4, 1, 2, 0, true]]");
    InstallSpotter(ChordSpotter::kNpuSdk, 2);
    Configure(ParseJson(R"({"E2EDecoderCloudThres": [[2], [0.6]]})"));
    InitWith(407, 2, /*tdnnMembers=*/0);
    BeginWithE2E();
    Play({Join({Silence(200), WakeChord(), Silence(800)}), Join({Silence(200), OtherChord()})});

    const Json::Value report = Next(kEventReport);
    EXPECT_EQ(report["channel"], 1);
    // Less than 3 s were played, so the report must equal the whole track from its beginning, with
    // silence behind it.
    EXPECT_EQ(ReportAudio(report, 1), Lasting(3000, mPlayed[0]));
    EXPECT_EQ(ReportAudio(report, 2), Lasting(3000, mPlayed[1]));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
