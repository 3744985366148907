// The engine class of the shared library with its real decoder, through failures, restarts and threads.

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "dodaz_asr/local_asr_engine.h"
#include "support/event_recorder.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using Testing::Event;
using testing::FieldsAre;

// Calls the engine class as a host would and judges it by the events that it sends. Host joins an
// engine to a recorder and makes blocking steps of the calls: initialise, start, write a clip, end
// it with an empty write, take the result. The waits move forward through the recorded events,
// whereas Events and Types look back over the whole record, so tests wait first and count
// afterwards. The later tests call the engine from its own listener and from several threads at
// once.
constexpr char kCallScene[] = R"({"scenario_type": 1})";
constexpr char kOpenEndedCallScene[] = R"({"scenario_type": 1, "auto_quit": false})";
constexpr char kWakeupScene[] = R"({"scenario_type": 401, "auto_quit": true})";

// The wake word or the command.
std::string WordOf(const Event& result) {
    // A wake-up has its word at the top level, a command in the first entry of its result array.
    const Json::Value json = Testing::ParseJson(result.text);
    return (json["result_type"] == "wakeup" ? json : json["result"][0])["word"].asString();
}

// An engine and what it has said.
struct Host {
    Host() { engine->SetListener(heard); }

    Event Init(const Json::Value& params) { return InitWithText(params.toStyledString()); }
    Event InitWithText(const std::string& text) {
        // Success means here that the request was taken. Even a text that is not JSON gets this
        // far, and its failure comes in param2 of the event.
        EXPECT_EQ(engine->InitEngine(text), kSuccess);
        return heard->WaitFor(kEventInitFinished);
    }

    Event Start(const std::string& text) {
        engine->StartRecognize(text);
        // Waits for either outcome, so that a failed start is returned to the test as well.
        return heard->WaitForAny({kEventStarted, kEventError});
    }

    void Write(std::string pcm) {
        const int size = static_cast<int>(pcm.size());
        engine->WriteAudio(reinterpret_cast<unsigned char*>(pcm.data()), size, 0, size);
    }

    // The result of a whole run.
    Event Recognize(const std::string& text, const std::string& clip) {
        // The audio follows without a wait for the start event, so the engine must keep what is
        // written while it is still starting.
        engine->StartRecognize(text);
        return EndRunWith(clip);
    }

    Event EndRunWith(const std::string& clip) {
        Write(Testing::ClipPcm(clip));
        Write("");
        const Event result = heard->WaitFor(kEventResult);
        // The end comes behind the result. Taking it here keeps it from being mistaken for the end
        // of a later run.
        heard->WaitFor(kEventEnded);
        return result;
    }

    // Declared before the engine and so destroyed after it: events sent during the engine's
    // destruction still find the recorder.
    const std::shared_ptr<Testing::EventRecorder> heard = std::make_shared<Testing::EventRecorder>();
    std::unique_ptr<AsrEngine> engine = std::make_unique<LocalAsrEngine>();
};

class EngineClass : public testing::Test {
protected:
    // Declared first, so that the files outlast the engine that reads them.
    const Testing::SampleResources mResources;
    Host mHost;
    AsrEngine& mEngine = *mHost.engine;
    Testing::EventRecorder& mHeard = *mHost.heard;
};

TEST_F(EngineClass, AFailedInitialisationNeedsADestroy) {
    Json::Value noModel = mResources.InitParams(401);
    noModel["acousticsModel"] = mResources / "missing";
    Json::Value largeVocabulary = mResources.InitParams(301);
    largeVocabulary["domainDict"] = mResources / "dict";
    largeVocabulary["fst"] = mResources / "fst/graph";
    largeVocabulary["packageName"] = "app";
    const std::pair<std::string, int> cases[] = {
        {"not JSON", kErrorBadParams},
        {mResources.InitParams(8).toStyledString(), kErrorBadParams},
        {noModel.toStyledString(), kErrorBadParams},
        {largeVocabulary.toStyledString(), kErrorGeneral},
    };
    for (const auto& [text, code] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THAT(mHost.InitWithText(text), FieldsAre(kEventInitFinished, 0, code, ""));
        // Valid parameters are refused too until DestroyEngine has cleared the failed attempt.
        // This refusal is the return value, not an event.
        EXPECT_EQ(mEngine.InitEngine(mResources.InitParams(1).toStyledString()), kErrorGeneral);
        mEngine.DestroyEngine();
    }
    EXPECT_THAT(mHost.Init(mResources.InitParams(410)), FieldsAre(kEventInitFinished, 1, 0, ""));
    // Scene 410 passes the initialisation and fails at the start. An error event has its code in
    // param1, the initialisation event in param2.
    EXPECT_THAT(mHost.Start(R"({"scenario_type": 410})"), FieldsAre(kEventError, kErrorGeneral, 0, ""));
}

TEST_F(EngineClass, StopGivesTheResultWithoutAnEndAndCancelGivesNothing) {
    mHost.Init(mResources.InitParams(1));
    const auto speakUntilHeard = [this](const std::string& clip, const std::string& word) {
        mHost.Start(kOpenEndedCallScene);
        mHost.Write(Testing::ClipPcm(clip) + Testing::SilencePcm(500));
        // Cancelling or stopping before the word is recognised would prove nothing, so this reads
        // partial results until one contains it.
        while (mHeard.WaitFor(kEventPartialResult).text.find(word) == std::string::npos) {
        }
    };
    speakUntilHeard("hangup_1.wav", "挂断电话");
    mEngine.CancelRecognize();
    speakUntilHeard("answer_1.wav", "接听电话");
    mEngine.StopRecognize();
    mEngine.DestroyEngine();
    // Levels and partial results are left out, as their number depends on timing. Each run gives
    // 12 and 3; the cancelled one adds nothing, and 6 and 9 come behind the second. DestroyEngine
    // has returned by now, so no event can still be on its way.
    EXPECT_THAT(mHeard.Types({kEventLevel, kEventPartialResult}), ElementsAre(1, 12, 3, 12, 3, 6, 9));
    EXPECT_EQ(WordOf(mHeard.Events(kEventResult).at(0)), "接听电话");
}

TEST_F(EngineClass, StartsRecoverFromAMissingGraphAndFromImmediateStops) {
    mHost.Init(mResources.InitParams(1));
    const std::string graph = mResources / "fst/incomingcall/HCLG.fst";
    // Moved after the initialisation, which shows that a start needs the file. Once it is back,
    // the same engine starts without a new initialisation.
    std::filesystem::rename(graph, graph + ".away");
    EXPECT_THAT(mHost.Start(kCallScene), FieldsAre(kEventError, kErrorGeneral, 0, ""));
    std::filesystem::rename(graph + ".away", graph);

    constexpr size_t kRounds = 200;
    for (size_t round = 0; round < kRounds; ++round) {
        mEngine.StartRecognize(kCallScene);
        mEngine.StopRecognize();
    }
    // A stop right behind its start must not swallow anything: each of the 200 rounds owes a start
    // event and a result.
    for (size_t round = 0; round < kRounds; ++round) {
        mHeard.WaitFor(kEventStarted);
        mHeard.WaitFor(kEventResult);
    }
    EXPECT_EQ(WordOf(mHost.Recognize(kCallScene, "answer_1.wav")), "接听电话");
    EXPECT_EQ(mHeard.Events(kEventError).size(), 1u);
    // The 200 stopped runs give no end event, so the one counted belongs to the last run, which
    // ended by itself.
    EXPECT_EQ(mHeard.Events(kEventEnded).size(), 1u);
}

TEST_F(EngineClass, BadValuesFailAStartOrAreIgnored) {
    mEngine.SetParameter(R"({"CloudSwitch": true})");
    mHost.Init(mResources.InitParams(401));
    mHost.Start(kWakeupScene);
    // An array in place of an object, an index of 99 and a reload in mid-run must all leave the
    // current run able to hear the word.
    mEngine.SetParameter("[1]");
    mEngine.SetParameter(R"({"update_run_params": {"set_params_index": 99}})");
    mEngine.SetParameter(R"({"reload_lexicon": true})");
    EXPECT_EQ(WordOf(mHost.EndRunWith("wake_1.wav")), "小棠小棠");

    mResources.EditJson("wakeup_config.json",
                        [](Json::Value& root) { root["AsrParams"]["Recognition"][4] = Json::objectValue; });
    // The start reads the edited file, although the engine was initialised before the edit. The
    // stop behind it must not hide the error.
    mEngine.StartRecognize(kWakeupScene);
    mEngine.StopRecognize();
    EXPECT_EQ(mHeard.WaitFor(kEventError).param1, kErrorBadParams);
}

TEST_F(EngineClass, TheSixthEngineStartsOnceAnotherHasStopped) {
    Host others[5];
    for (Host& other : others) {
        other.Init(mResources.InitParams(1));
        // Waiting for the event makes sure that five runs are really under way before the sixth is
        // tried.
        ASSERT_EQ(other.Start(kOpenEndedCallScene).type, kEventStarted);
    }
    mHost.Init(mResources.InitParams(1));
    EXPECT_EQ(mHost.Start(kCallScene).param1, kErrorTooManyEngines);
    // One refused start sends the error twice: Start took the first event, and this takes the
    // second.
    EXPECT_EQ(mHeard.WaitFor(kEventError).param1, kErrorTooManyEngines);
    // A stop is enough to free the place; the other engine need not be destroyed.
    others[2].engine->StopRecognize();
    EXPECT_EQ(mHost.Start(kCallScene).type, kEventStarted);
    EXPECT_EQ(mHeard.Events(kEventError).size(), 2u);
}

TEST_F(EngineClass, TheListenerMayRestartAndDestroy) {
    std::promise<void> destroyed;
    int results = 0;
    // The initialisation event begins the first run, and the first two results begin the next
    // ones, all from inside the listener. The third result destroys the engine there. The counter
    // moves for results alone, as the type is tested first.
    mHeard.SetHook([&](const Event& event) {
        if (event.type == kEventResult && ++results == 3) {
            mEngine.DestroyEngine();
            destroyed.set_value();
        } else if (event.type == kEventInitFinished || event.type == kEventResult) {
            mEngine.StopRecognize();
            mEngine.StartRecognize(kWakeupScene);
            mHost.Write(Testing::ClipPcm("wake_2.wav"));
        }
    });
    mHost.Init(mResources.InitParams(401));
    EXPECT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    mEngine.DestroyEngine();
    EXPECT_THAT(mHeard.Events(kEventResult),
                testing::AllOf(testing::SizeIs(3), testing::Each(testing::ResultOf(WordOf, "小棠小棠"))));
}

TEST_F(EngineClass, OnlyThePhraseEnrolledLastWakes) {
    Json::Value params = mResources.InitParams(401);
    params["data_path"] = mResources / "mdl";  // Not the folder of the graph sets.
    mHost.Init(params);
    const auto enrol = [this](const std::string& phrase) {
        LexiconInfo request;
        request.mEnroll = true;
        request.mEnrollWords = {phrase};
        request.mScene = kSceneWakeupNormal;
        request.mResPath = mResources / "condict/";
        request.mLexiconPath = mResources.LexiconPath();
        request.modelPath = mResources.ModelPath();
        request.cmdFileName = "instructions.txt";
        request.unencryptedCmd = true;
        request.unencryptedTree = true;
        // A failed assertion leaves just this lambda; the test goes on.
        ASSERT_TRUE(mEngine.UpdateLexiconSync(request));
    };
    const auto wakes = [this](const std::string& clip) {
        // A run gives a result even if nothing woke, so the type has to be checked.
        return Testing::ParseJson(mHost.Recognize(kWakeupScene, clip).text)["result_type"] == "wakeup";
    };

    enrol("小王小王");
    EXPECT_TRUE(wakes("near_wang.wav"));
    enrol("你好小明");
    EXPECT_TRUE(wakes("custom_1.wav"));
    EXPECT_FALSE(wakes("near_wang.wav"));

    // This update fails, and the phrase enrolled last must survive it.
    mEngine.UpdateLexicon(R"({"scenario_type": 301})");
    EXPECT_NE(mHeard.WaitFor(kEventLexiconUpdated).param1, kSuccess);
    EXPECT_TRUE(wakes("custom_1.wav"));
    EXPECT_FALSE(wakes("near_wang.wav"));
}

// Worth most under the thread sanitizer.
TEST_F(EngineClass, EveryCallMayRaceWithEveryOther) {
    const Json::Value initParams = mResources.InitParams(401);
    // At 32 bytes per millisecond this skips 500 ms and takes 400 ms, a piece of the wake word.
    const std::string speech = Testing::ClipPcm("wake_1.wav").substr(16000, 12800);
    std::atomic<bool> done = false;
    std::vector<std::thread> threads;
    const auto keepCalling = [&](std::function<void(int)> call) {
        // Takes a copy of the call, as the parameter is gone once keepCalling returns. The flag is
        // shared by reference, so the threads must be joined before the test ends.
        threads.emplace_back([&done, call] {
            for (int turn = 0; !done; ++turn) {
                call(turn);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));  // Leaves the engine's mutex to others.
            }
        });
    };
    keepCalling([&](int) { mHost.Write(speech); });
    keepCalling([&](int turn) {
        mEngine.SetParameter(R"({"update_run_params": {"set_params_index": )" + std::to_string(turn % 2 ? 8 : 3) +
                             R"(}, "score_judge_params": [0.9, 0, 0, 0.9, 0, 0], "enable_dbnorm": 20000})");
    });
    keepCalling([&](int) {
        int length = 0;
        mEngine.GetCloudReportData(0, 0, length);
        mEngine.CancelUpdateLexiconSync();
        mEngine.SetListener(mHost.heard);
    });

    for (int life = 0; life < 3; ++life) {
        mHost.Init(initParams);
        for (int run = 0; run < 3; ++run) {
            mHost.Start(R"({"scenario_type": 401, "auto_quit": false})");
            // The levels show that the run is taking the writer's audio before it is stopped or
            // cancelled.
            for (int buffer = 0; buffer < 30; ++buffer) {
                mHeard.WaitFor(kEventLevel);
            }
            run % 2 == 0 ? mEngine.StopRecognize() : mEngine.CancelRecognize();
        }
        // The start may come before or after the destroy. The future's destructor waits for it, so
        // it cannot reach into the next life.
        auto restart = std::async(std::launch::async, [this] { mEngine.StartRecognize(kWakeupScene); });
        mEngine.DestroyEngine();
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    // With the other threads gone, nothing mixes into the clip, and the engine must work as if
    // new.
    mHost.Init(initParams);
    EXPECT_EQ(WordOf(mHost.Recognize(kWakeupScene, "wake_1.wav")), "小棠小棠");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
