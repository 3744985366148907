// The two-stage composite through the engine class.

#include <filesystem>

#include "model_conversion.h"
#include "support/sample_networks.h"
#include "support/test_paths.h"
#include "system/composite_host.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::ElementsAre;

// Both members are expected to report this same word, so the tests tell the sources apart by the
// channel: 0 for the TDNN member, 1 for the end-to-end one and 2 for the boundary stage.
constexpr char kWakeWord[] = "小棠小棠";
constexpr char kWithoutE2E[] = R"({"support_decoder_composite": true})";
constexpr char kWithE2E[] = R"({"support_decoder_composite": true, "kws2_support_e2e": true})";

// A member that waits for its turn does not give up, however slow the machine.
constexpr char kPatient[] = R"({"auto_quit": false})";

// Plays the host to a composite whose members take turns on one audio stream. Plain writes go to
// the member whose turn it is, writes under enable_write_e2e go to the end-to-end member, and an
// empty write closes a turn.
class TwoStage : public CompositeHost {
protected:
    // Separate from mResources.ModelPath(), which holds the normal member's model, so a test can
    // damage or swap either of them alone.
    std::string BoundaryModelPath() const { return mResources / "mdl/nnet2/kws2_acousticsModel3.pb"; }

    // Writes the same spotter under both parameter keys. The tests call it before Init, so that
    // the engine finds the new settings.
    void InstallSpotter(ChordSpotter::Executor executor, bool streaming) const {
        Json::Value changes;
        changes["LPE2EDecoderParams"] = ChordSpotter{executor, streaming}.Install(mResources.Path());
        changes["E2EDecoderParams"] = changes["LPE2EDecoderParams"];
        Configure(changes);
    }

    // All the audio of whichever member's turn it is.
    void Say(const Samples& audio) {
        Write(audio);
        // The empty write is the end mark. A patient member, started with auto_quit off, decides
        // on its turn when this arrives.
        Write({});
    }

    void SayToE2E(const Samples& audio) {
        mEngine.SetParameter(R"({"enable_write_e2e": true})");
        Say(audio);
        // Switched back at once, or the next plain Say would still be meant for the end-to-end
        // member.
        mEngine.SetParameter(R"({"enable_write_e2e": false})");
    }

    // The types passed here are the ones left out. What remains are the boundary and final
    // results, in order of arrival.
    std::vector<int> Decisions() const {
        return mHeard->Types({kEventInitFinished, kEventStarted, kEventPartialResult});
    }

    const Samples mWake = ClipSamples("wake_1.wav");
    const Samples mOther = ClipSamples("other_1.wav");
    // The chord that the spotter takes for the wake word, with silence on both sides. The other
    // chord is a miss for it.
    const Samples mChord = Join({Silence(200), WakeChord(), Silence(400)});
    const Samples mOtherChord = Join({Silence(200), OtherChord(), Silence(400)});
};

TEST_F(TwoStage, TheBoundaryResultComesFirstAndLeavesTheNormalMode) {
    ASSERT_EQ(Init(401, kWithoutE2E), kSuccess);
    // Mode 2 puts the boundary stage before the normal member, so this session needs two turns:
    // the first ends in a boundary result, the second in the final one.
    mEngine.SetParameter(R"({"decoder_mode": 2})");
    ASSERT_EQ(Start(kPatient), kSuccess);
    SayToE2E(mOther);  // Dropped, end mark and all.
    Say(mWake);
    const Json::Value boundary = Next(kEventBoundaryResult);
    EXPECT_EQ(boundary["channel"], 2);
    EXPECT_EQ(boundary["word"], kWakeWord);

    Say(mWake);
    const Json::Value result = Next(kEventResult);
    EXPECT_EQ(result["channel"], 0);
    EXPECT_EQ(result["word"], kWakeWord);
    mEngine.StopRecognize();

    // The mode is not set again. One turn now gives a final result at once, and the list of
    // decisions below holds no second boundary result.
    ASSERT_EQ(Start(kPatient), kSuccess);
    Say(mOther);
    EXPECT_EQ(Next(kEventResult)["result_type"], "unconfident");
    Finish();
    EXPECT_THAT(Decisions(), ElementsAre(kEventBoundaryResult, kEventResult, kEventResult));
}

TEST_F(TwoStage, ItDoesNotStartWithoutTheBoundaryModel) {
    // Kept so that the good model can be put back at the end.
    const std::string model = ReadFile(BoundaryModelPath());
    std::filesystem::remove(BoundaryModelPath());
    ASSERT_EQ(Init(401, kWithoutE2E), kSuccess);
    // Init succeeds without the file because the boundary model is loaded at the start of a
    // session.
    EXPECT_EQ(Start(), kErrorGeneral);
    EXPECT_EQ(mLog.Count("load resource failed"), 1u);

    // This one loads, but wants pitch features.
    WriteFile(BoundaryModelPath(), ReadFile(mResources.ModelPath()));
    EXPECT_EQ(Start(), kErrorGeneral);
    // Both refusals must come before a thread is launched, or a failed start would leave one
    // running.
    EXPECT_FALSE(mLog.Contains("decode thread") || mLog.Contains("composite thread"));

    WriteFile(BoundaryModelPath(), model);
    // The same engine recovers without another Init. No decoder mode is set, so a single turn
    // leads to the final result.
    ASSERT_EQ(Start(kPatient), kSuccess);
    Say(mWake);
    EXPECT_EQ(Next(kEventResult)["word"], kWakeWord);
}

TEST_F(TwoStage, TheNormalMemberCanBeAnNnet3One) {
    WriteFile(mResources.ModelPath(), SampleNnet3Model());
    // The boundary stage refuses a model that wants pitch features, so its model is converted to
    // do without them. The two members then run networks of different kinds side by side.
    Tools::ConvertModelWithoutPitch(DataPath("model/final.mdl"), BoundaryModelPath(), Tools::ModelForm::kBinary);
    ASSERT_EQ(Init(401, R"({"support_decoder_composite": true, "DecoderType": 1})"), kSuccess);
    ASSERT_EQ(Start(R"({"auto_quit": false, "half_model": false})"), kSuccess);
    Say(mWake);
    EXPECT_EQ(Next(kEventResult)["word"], kWakeWord);
}

TEST_F(TwoStage, EveryExecutorCanWakeACoupleAfterABoundaryMiss) {
    for (const auto executor : {ChordSpotter::kGru, ChordSpotter::kNpuSdk, ChordSpotter::kSecondRuntime}) {
        SCOPED_TRACE(executor);
        InstallSpotter(executor, /*streaming=*/true);
        // Init runs again for each executor, so that the engine takes up the spotter just
        // installed.
        ASSERT_EQ(Init(401, kWithE2E), kSuccess);
        mEngine.SetParameter(R"({"decoder_mode": 3})");
        ASSERT_EQ(Start(kPatient), kSuccess);
        // A miss at the boundary is reported but does not end the session. The couple still gets
        // its turn.
        Say(mOther);
        EXPECT_EQ(Next(kEventBoundaryResult)["result_type"], "unconfident");

        SayToE2E(mChord);
        // The TDNN member hears no wake word, so the wake-up expected below, on channel 1, can
        // come from the spotter alone.
        Say(mOther);
        const Json::Value result = Next(kEventResult);
        EXPECT_EQ(result["word"], kWakeWord);
        EXPECT_EQ(result["channel"], 1);
        EXPECT_GT(result["score"].asDouble(), ChordSpotter::kThreshold);
        EXPECT_TRUE(result.isMember("word_extra_info")) << "it is built on the TDNN member's result";
        Finish();
    }
}

TEST_F(TwoStage, ACoupleDecidesByTheSceneAndTheHostsSettings) {
    constexpr char kMerged[] = R"({"update_run_params": {"set_params_index": 11}})";
    const Samples ownWord = ClipSamples("custom_1.wav");
    // One row is one session: the scene, the settings changed after the start, the audio of both
    // members, and the type and channel of the result it must give.
    const struct {
        const char* name;
        int scene;
        const char* settings;
        const Samples* e2eAudio;  // It comes first, if there is any.
        // A reference and not a copy, because the check of the word compares its address with that
        // of ownWord.
        const Samples& tdnnAudio;
        const char* type;
        int channel;
    } cases[] = {
        {"direct: the first wake-up", 401, "{}", &mChord, mWake, "wakeup", 1},
        {"direct: after a miss", 401, "{}", &mOtherChord, mWake, "wakeup", 0},
        {"merged: the TDNN member alone", 402, kMerged, nullptr, mWake, "wakeup", 0},
        {"merged: both", 402, kMerged, &mChord, mWake, "wakeup", 1},
        {"merged: the TDNN member", 402, kMerged, &mOtherChord, mWake, "wakeup", 0},
        {"merged: the end-to-end member", 402, kMerged, &mChord, mOther, "wakeup", 1},
        {"merged: neither", 402, kMerged, &mOtherChord, mOther, "unconfident", 0},
        {"the end-to-end member may not wake", 401, R"({"WakeupType": 2})", &mChord, mOther, "unconfident", 0},
        {"the members disagree on the word", 403, R"({"UnconfidentWord": true})", &mChord, ownWord, "unconfident", 0},
    };

    InstallSpotter(ChordSpotter::kNpuSdk, /*streaming=*/false);
    // InstallSpotter fills two of the keys. This gives the third one the same spotter.
    mResources.EditJson("wakeup_config.json",
                        [](Json::Value& root) { root["PcE2EDecoderParams"] = root["E2EDecoderParams"]; });
    mResources.InstallWakeupSet("custom", /*listIndex=*/2);  // Scene 403's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous row's events, so that the final check counts the decisions of this
        // row alone.
        mHeard->Clear();
        ASSERT_EQ(Init(c.scene, kWithE2E), kSuccess);
        mEngine.SetParameter(R"({"decoder_mode": 1})");
        ASSERT_EQ(Start(kPatient), kSuccess);
        mEngine.SetParameter(c.settings);
        if (c.e2eAudio != nullptr) {
            // Counted before the audio is written. If it were counted afterwards, the new line
            // might already be included and the wait would be for one that does not come.
            const size_t before = mLog.Count("couple result:");
            SayToE2E(*c.e2eAudio);
            // The end-to-end verdict must be in before the TDNN member's audio, or the order of
            // the two decisions would be left to chance.
            WaitForLog("couple result:", before + 1);
        }
        Say(c.tdnnAudio);

        const Json::Value result = Next(kEventResult);
        EXPECT_EQ(result["result_type"], c.type);
        EXPECT_EQ(result["channel"], c.channel);
        // Missing in the first row alone, where scene 401 reports the end-to-end wake-up directly.
        // The other results are built on the TDNN member's.
        EXPECT_EQ(result.isMember("word_extra_info"), c.scene != 401 || c.channel == 0);
        // Both sides are true in the last row and false in the others. There the chord stands for
        // one word and the clip for another, and the unconfident result carries the clip's.
        EXPECT_EQ(result["word"] == "你好小明", &c.tdnnAudio == &ownWord);
        Finish();
        // One decision for each session, even where both members woke.
        EXPECT_THAT(Decisions(), ElementsAre(kEventResult));
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
