/*
 * Takes the engine through initialisation, failure, destruction and reuse, and through calls made
 * from inside its own listener. Initialisation mostly reports through an event from the main
 * thread, while the return value covers what is known at once, such as an engine not yet
 * destroyed. A failed initialisation still needs a DestroyEngine before the next one. A
 * replacement for pthread_create, steered by a global counter, lets one test make a chosen thread
 * fail to start.
 */
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

#include "engine/engine_fixture.h"

namespace {

// The threads that may still be made before one fails to be; -1 lets every one be made.
std::atomic<int> gThreadsBeforeFailure = -1;

}  // namespace

// Stands in for the C library's, to fail where a test asks. It hands every other call on to the next definition, which
// is a sanitizer's when the sanitizer's runtime is a library of its own, and the C library's otherwise.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Looked up once, at the first call; RTLD_NEXT skips this definition, which would otherwise
    // call itself.
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int left = gThreadsBeforeFailure.load();
    // Counts down without losing a step when threads are made at once: a failed exchange reloads
    // `left`. From 1, the first call swaps in 0 and creates its thread, the second swaps in -1 and
    // fails because it saw 0, and later calls skip the loop and succeed.
    while (left >= 0 && !gThreadsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0 ? EAGAIN : create(thread, attr, start, arg);
}

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using Testing::Event;
using testing::FieldsAre;
using testing::InSequence;
using testing::Return;
using testing::Throw;
using Lifecycle = EngineTest;

// 0x90 is 0x80 plus 0x10, hence two names, each closed by a bar. A state reset to 0 reads as an
// error, whereas a newly made one gives an empty text.
TEST(EngineStateText, NamesTheBitsInOrder) {
    EngineState state;
    EXPECT_EQ(state.ToString(), "");
    state.Reset(0x90);
    EXPECT_EQ(state.ToString(), "lexicon_updated|recognized|");
    state.Reset(0);
    EXPECT_EQ(state.ToString(), "error|");
}

TEST_F(Lifecycle, AFreshEngineRefusesWork) {
    LexiconInfo info;
    int length = 0;
    mEngine->StartRecognize(SceneText(1));
    mEngine->UpdateLexicon(SceneText(301));
    Write(10);
    EXPECT_EQ(mEngine->CheckPhraseValid(info), -1);
    EXPECT_FALSE(mEngine->UpdateLexiconSync(info));
    // One refusal for each of the five calls above, the audio write included.
    EXPECT_EQ(mLog.Count("state(1) error"), 5u);

    // The calls from here to DestroyEngine have nothing to act on and must simply return, leaving
    // the engine fit for the Init below.
    EXPECT_EQ(mEngine->GetCloudReportData(0, 0, length), nullptr);
    mEngine->StopRecognize();
    mEngine->CancelRecognize();
    mEngine->CancelUpdateLexicon();
    mEngine->CancelUpdateLexiconSync();
    mEngine->UnloadModel();
    mEngine->DestroyEngine();
    EXPECT_TRUE(mLog.Contains("alread destroyed, engine state is 1"));

    EXPECT_THAT(Init(1), FieldsAre(kEventInitFinished, 1, 0, ""));
    // A repeated call on an initialised engine succeeds without reading its text, which is not
    // even JSON, and without a second event.
    EXPECT_EQ(mEngine->InitEngine("ignored"), kSuccess);
    mEngine->DestroyEngine();
    EXPECT_THAT(mEvents->Types(), ElementsAre(kEventInitFinished));
}

// A composite needs both a suitable scene and a real boolean: the string "true" leaves 406 with
// the plain decoder, and scene 5 gets its own type despite the flag. Scenes 1 and 5 get 640
// buffers, the others 125.
TEST_F(Lifecycle, TheSceneChoosesDecoderAndQueueSize) {
    const std::string twoStage = R"(, "support_decoder_composite": true)";
    const struct {
        int scene;
        std::string more;
        DecoderType type;
        unsigned buffers;
    } cases[] = {
        {1, "", kDecoderTdnnNnet2, 640},
        {7, "", kDecoderTdnnNnet2, 125},
        {406, R"(, "support_decoder_composite": "true")", kDecoderTdnnNnet2, 125},
        {401, twoStage, kDecoderPhoneComposite, 125},
        {405, twoStage, kDecoderMxcComposite, 125},
        {5, twoStage, kDecoderTdnnNnet3, 640},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.scene);
        EXPECT_CALL(*mDecoder, InitBufferQueue(expected.buffers));
        EXPECT_EQ(Init(expected.scene, expected.more).param2, kSuccess);
        EXPECT_EQ(mDecoderType, expected.type);
        mEngine->DestroyEngine();
        // Settles this case's buffer expectation before the next case sets a different one.
        testing::Mock::VerifyAndClearExpectations(mDecoder.get());
    }
}

TEST_F(Lifecycle, ACompositeIsConfiguredBeforeItMakesItsMembers) {
    const InSequence order;
    // The four channels of the text arrive as 2 and 2.
    EXPECT_CALL(*mDecoder, SetCompositeNum(2, 2));
    EXPECT_CALL(*mDecoder, SetCompositeFeature(true));
    EXPECT_CALL(*mDecoder, SetNormalDecoderType(1));
    EXPECT_CALL(*mDecoder, InitBufferQueue);
    EXPECT_CALL(*mDecoder, SetPlatformFeature(true));
    Init(405, R"(, "channel_cnt": 4, "kws2_support_e2e": true, "DecoderType": 1, "paltform_feature": true)");
}

// A bad text is no failure of the call itself: InitEngine returns success and the complaint comes
// as an event. The engine then refuses even a good text until it is destroyed.
TEST_F(Lifecycle, BadInitialisationTextsAreReportedAndNeedADestroy) {
    const std::string paths = R"(, "res_path": ")" + mDir.Path() + R"(", "lexicon_path": "none")";
    // Puts an object where beta's value belongs. The text for scene 6 below has no fault of its
    // own, so its failure has to come from the configuration.
    Testing::WriteFile(mDir / "fst/tavix/config.json", R"({"AsrEngineParams": {"VadParams": {"beta": {}}}})");
    const std::pair<std::string, const char*> cases[] = {
        {"{", "json string invalid"},
        {"[1]", "json string invalid"},
        {InitText(8), "invalid scenario type 8"},
        {SceneText(1), "res_path is null"},
        {SceneText(401, paths), "wakeup mAcMdlPath is null"},
        {InitText(401, R"(, "acousticsModel": "missing")"), "real path error"},
        {InitText(1, R"(, "channel_cnt": "two")"), "parse init params exception"},
        {InitText(6), "parse init params exception"},
        {InitText(301, R"(, "domainDict": "plain")"), "cannot find res folder"},
    };
    for (const auto& [text, complaint] : cases) {
        SCOPED_TRACE(text);
        // Some cases share a complaint, so the count has to grow; merely finding the words could
        // be the work of an earlier case.
        const size_t before = mLog.Count(complaint);
        EXPECT_EQ(mEngine->InitEngine(text), kSuccess);
        EXPECT_THAT(mEvents->WaitFor(kEventInitFinished), FieldsAre(kEventInitFinished, 0, kErrorBadParams, ""));
        EXPECT_GT(mLog.Count(complaint), before);
        EXPECT_EQ(mEngine->InitEngine(InitText(1)), kErrorGeneral);
        mEngine->DestroyEngine();
    }
    // Neither a scene, nor a configuration, nor an existing graph folder is needed.
    mEngine->InitEngine(R"({"scenario_type": "401")" + paths + "}");
    EXPECT_EQ(mEvents->WaitFor(kEventInitFinished).param1, 1);
}

TEST_F(Lifecycle, AnEngineThatCannotMakeItsGraphMakerThreadEndsItsMainThreadAndFails) {
    // Linux lists one entry in this folder for each thread of the process.
    const auto threads = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); };
    // A sanitizer starts a thread of its own with the first thread that the process makes.
    std::thread([] {}).join();
    const auto before = threads();
    // Lets the main thread be made and fails the next one, the graph-maker's.
    gThreadsBeforeFailure = 1;
    EXPECT_EQ(mEngine->InitEngine(InitText(1)), kErrorGeneral);
    // Should the engine have made fewer threads than that, the failure must not fall on a later test.
    gThreadsBeforeFailure = -1;
    EXPECT_TRUE(mLog.Contains("create fst maker main thread failed"));
    // A thread that was joined may be listed a moment longer; one left over from an earlier test may end meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (threads() > before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Fewer threads than before is fine, since a leftover of an earlier test may have ended in the
    // meantime.
    EXPECT_LE(threads(), before) << "the main thread is still there";

    mEngine->DestroyEngine();
    EXPECT_THAT(Init(1), FieldsAre(kEventInitFinished, 1, 0, ""));
    // The failed attempt told its caller through the return value, so the one event belongs to the
    // second attempt.
    EXPECT_THAT(mEvents->Types(), ElementsAre(kEventInitFinished));
}

TEST_F(Lifecycle, AFailingComponentFailsInitialisation) {
    // The start after the failed initialisation has to be refused; the log count at the end of the
    // test relies on one such refusal per round. Destroying makes the engine ready for the next
    // round.
    const auto failsWith = [this](int scene, int code) {
        EXPECT_THAT(Init(scene), FieldsAre(kEventInitFinished, 0, code, ""));
        mEngine->StartRecognize(SceneText(scene));
        mEngine->DestroyEngine();
    };
    // The rounds use these up in turn: the first gets an error code, the second an exception, and
    // the later ones get past the queue to reach the component they are meant to fail in. The
    // particular error code is not passed on; both become kErrorGeneral.
    EXPECT_CALL(*mDecoder, InitBufferQueue)
        .WillOnce(Return(kErrorNoMemory))
        .WillOnce(Throw(std::bad_alloc()))
        .WillRepeatedly(Return(kSuccess));
    failsWith(1, kErrorGeneral);
    failsWith(1, kErrorGeneral);
    // Allows one load in all, so the scene 1 round that follows has to fail without loading the
    // resource.
    EXPECT_CALL(*mDecoder, LoadResource).WillOnce(Return(false));
    failsWith(301, kErrorComponent);
    EXPECT_CALL(*mBuilder, Init).WillOnce(Return(-1));
    failsWith(1, kErrorGeneral);
    EXPECT_EQ(mLog.Count("state(0) error"), 4u);
}

// The listener is held on the started event with a result queued behind it. A destroy from another
// thread must cancel decoding at once, yet still deliver that result before it returns.
TEST_F(Lifecycle, DestroyCancelsTheRunAndDeliversWhatIsQueued) {
    Init(1);
    BlockListenerOn(kEventStarted);
    Start(1);
    mDecoder->Report(kAsrEventResult, "{}");

    Gate cancelled;
    // Opened beforehand, so it signals that the cancel has come without holding the thread that
    // makes it.
    cancelled.Open();
    EXPECT_CALL(*mDecoder, CancelDecoding).WillOnce([&] { cancelled.Pass(); });
    auto first = std::async(std::launch::async, [this] { mEngine->DestroyEngine(); });
    cancelled.WaitUntilReached();

    // Teardown is now waiting for the listener, without the engine's mutex.
    EXPECT_CALL(*mDecoder, StartDecoding).Times(0);
    EXPECT_CALL(*mBuilder, Update).Times(0);
    mEngine->StartRecognize(SceneText(1));
    mEngine->UpdateLexicon(SceneText(301));
    EXPECT_EQ(mEngine->InitEngine(InitText(1)), kErrorGeneral);
    // A second destroy has to wait as the first does. It reads the event list straight after
    // returning, so a return that came too early would miss the result.
    auto second = std::async(std::launch::async, [this] {
        mEngine->DestroyEngine();
        return mEvents->Types();
    });
    mGate.Open();
    EXPECT_THAT(second.get(), ElementsAre(kEventInitFinished, kEventStarted, kEventResult));
}

// Of the two initialisations in a round, the first is destroyed before its event can be delivered
// and the second brings the next event. Rounds 1 to 19 thus add one event each to the one from
// Init, which makes 20, and the twentieth changes nothing.
TEST_F(Lifecycle, TheListenerMayDestroyAndInitialiseAgain) {
    std::atomic<int> inside = 0;
    std::atomic<int> rounds = 0;
    mEvents->SetHook([&](const Event&) {
        // Engines replaced from inside the listener must not have their events delivered while an
        // earlier one is still being handled.
        EXPECT_EQ(++inside, 1) << "events overlap";
        if (++rounds < 20) {
            mEngine->StartRecognize(SceneText(1));
            mEngine->DestroyEngine();
            mEngine->InitEngine(InitText(1));
            mEngine->DestroyEngine();
            mEngine->InitEngine(InitText(1));
        }
        --inside;
    });
    Init(1);
    for (int round = 1; round < 20; ++round) {
        EXPECT_EQ(mEvents->WaitFor(kEventInitFinished).param1, 1);
    }
    mEngine->DestroyEngine();
    EXPECT_EQ(mEvents->Types(), std::vector<int>(20, kEventInitFinished));
}

TEST_F(Lifecycle, TheHostsDestroyOutlastsAListenerThatHasDestroyedAlready) {
    std::atomic<int> lateInit = kSuccess;
    mEvents->SetHook([&](const Event&) {
        mEngine->DestroyEngine();
        mGate.Pass();
        // The hook goes on once the host's own destroy has logged this, so the InitEngine below is
        // sure to fall within that destroy.
        mLog.WaitFor("alread destroyed, engine state is 256");
        lateInit = mEngine->InitEngine(InitText(1));
    });
    Init(1);
    mGate.WaitUntilReached();
    mGate.Open();
    mEngine->DestroyEngine();
    // `lateInit` starts as success, so this also fails if the host's destroy returned before the
    // hook had finished.
    EXPECT_EQ(lateInit, kErrorGeneral);
}

TEST_F(Lifecycle, TheListenerMayDeleteTheEngine) {
    Init(1);
    // The engine lets go of its listener last of all, on its main thread.
    auto gone = std::make_shared<std::promise<void>>();
    const auto released = gone->get_future();
    // The deleter frees nothing, as mEvents keeps owning the recorder; it just signals that the
    // last reference to the listener is gone.
    mEngine->SetListener({mEvents.get(), [gone](auto*) { gone->set_value(); }});
    mEvents->SetHook([this](const Event&) {
        // Waits until Start has returned on the test's thread, so that nothing there is still
        // using the engine when the hook deletes it.
        mGate.Pass();
        mDecoder->Report(kAsrEventResult, "{}");
        mEngine.reset();
    });
    Start(1);
    mGate.Open();
    // The main thread may outlive the deletion, since it is the one that asked for it. Without
    // this wait the fixture could go while that thread is still running.
    ASSERT_EQ(released.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The result reported just before the deletion is dropped, unlike one that is queued when the
    // host destroys the engine from outside.
    EXPECT_THAT(mEvents->Types(), ElementsAre(kEventInitFinished, kEventStarted));
}

TEST_F(Lifecycle, AThrowingListenerDoesNotEndTheMainThread) {
    // An int is not a std::exception, so catching that type alone would not be enough.
    mEvents->SetHook([](const Event&) { throw 1; });
    Init(1);
    EXPECT_EQ(Start(1).type, kEventStarted);
}

TEST_F(Lifecycle, ACallFromSetAccelerationIsRefusedRatherThanJoiningItself) {
    struct Stopper : AsrEngineListener {
        AsrEngine* engine = nullptr;
        void Notify(int, int, int, const std::string&) override {}
        void SetAcceleration(bool) override { engine->StopRecognize(); }
    };
    Init(1);
    Start(1);
    const auto stopper = std::make_shared<Stopper>();
    stopper->engine = mEngine.get();
    mEngine->SetListener(stopper);
    // Plays a decoder that joins its thread while that thread calls back. Were the inner
    // StopRecognize to wait for the outer one, neither would return. WillOnce also checks that the
    // inner call does not reach the decoder.
    EXPECT_CALL(*mDecoder, StopDecoding).WillOnce([this] { std::thread([this] { mDecoder->Accelerate(); }).join(); });
    mEngine->StopRecognize();
    EXPECT_TRUE(mLog.Contains("called from SetAcceleration"));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
