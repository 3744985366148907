/*
 * Runs the engine against a mock decoder and checks both ends of it: the calls that reach the
 * decoder and the events that reach the listener. Expectations are set before the engine call that
 * triggers them, because the decoder may be called as soon as that call is made. Several tests
 * hold the listener in its started event until mGate opens, so that calls and reports pile up
 * behind it. In the expected lists 12 is a started run, 9 a result, 10 the end of a run and 11 an
 * error.
 */
#include <thread>

#include "engine/engine_fixture.h"
#include "engine/json_object.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::_;
using testing::ElementsAre;
using Testing::Event;
using testing::FieldsAre;
using testing::InSequence;
using testing::Return;
using testing::Throw;
using Recognition = EngineTest;

TEST_F(Recognition, EachRunLoadsAndUnloadsTheResources) {
    Init(7);
    const std::string root = mDir.Path();
    {
        // While this object lives, expectations must be met in the order they are written, so the
        // second run may load only after the first has unloaded.
        const InSequence order;
        for (const bool stop : {true, false}) {
            EXPECT_CALL(*mDecoder, SetDecExtFunction(FieldsAre(false, 2, 0)));
            EXPECT_CALL(*mDecoder, SetPostProcessor(7));
            EXPECT_CALL(*mDecoder, LoadResource(FieldsAre(7, -1, false, root + "/mdl/nnet2/acoustic.mdl", root + "/",
                                                          root + "/fst/", root + "/data/"),
                                                _));
            EXPECT_CALL(*mDecoder, LoadDecodableInfo);
            EXPECT_CALL(*mDecoder, InitDecoder(_));
            EXPECT_CALL(*mDecoder, SetAutoQuit(false));
            EXPECT_CALL(*mDecoder, StartDecoding);
            stop ? EXPECT_CALL(*mDecoder, StopDecoding) : EXPECT_CALL(*mDecoder, CancelDecoding);
            EXPECT_CALL(*mDecoder, ReleaseDecoder);
            EXPECT_CALL(*mDecoder, UnloadResource);
        }
    }
    EXPECT_EQ(Start(7, R"(, "half_model": false, "auto_quit": false)").type, kEventStarted);
    // A start during a run is only logged, UnloadModel leaves the resources to the run that uses
    // them, and the second stop has nothing left to do. A further load or unload from any of these
    // calls would break the sequence.
    mEngine->StartRecognize(SceneText(7));
    EXPECT_TRUE(mLog.Contains("state(64) error"));
    mEngine->UnloadModel();
    mEngine->StopRecognize();
    mEngine->StopRecognize();
    EXPECT_EQ(Start(7).type, kEventStarted);
    mEngine->CancelRecognize();
    // The used-up expectations have to go first: with them in place, the repeated calls of the
    // next start, such as LoadResource, would count as failures.
    testing::Mock::VerifyAndClearExpectations(mDecoder.get());

    EXPECT_CALL(*mDecoder, SetDecExtFunction(FieldsAre(true, 1, 1)));
    Start(407);
}

TEST_F(Recognition, LargeVocabularyResourcesStayUntilUnloadModel) {
    // Three starts share two loads: the first two rounds use the same resources although a stop
    // lies between them, and UnloadModel forces the second load.
    EXPECT_CALL(*mDecoder, LoadResource).Times(2);
    Init(302);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Start(302).type, kEventStarted);
        mEngine->StopRecognize();
    }
    mEngine->UnloadModel();
    EXPECT_EQ(Start(302).type, kEventStarted);
}

TEST_F(Recognition, DecoderNotificationsBecomeEvents) {
    Init(1);
    Start(1);
    mEvents->Clear();
    for (int id = 0; id <= 20; ++id) {
        // The end is held back until after the loop, as it finishes the run and the ids after it
        // would no longer be reported to a running one.
        if (id != kAsrEventEnded) {
            mDecoder->Report(id, id == kAsrEventBoundaryResult ? "[1]" : R"({"a": 1})", 77);
        }
    }
    // The decoder's own end must lead to StopDecoding, since nobody calls StopRecognize here. The
    // start at the bottom shows that the engine is idle again.
    EXPECT_CALL(*mDecoder, StopDecoding);
    mDecoder->Report(kAsrEventEnded);
    mEvents->WaitFor(kEventEnded);

    const std::string added = R"("engine_type": "local_engine", "scenario_type": 1)";
    // Parsing and printing the expected members gives them the same layout and key order as the
    // engine's text, so the comparison does not depend on how they are written here.
    const auto styled = [](const std::string& members) {
        return ParseJsonObject('{' + members + '}')->toStyledString();
    };
    // Of the 21 ids only nine become events. The array given as the boundary result appears in
    // none of the texts, and just two of the events get the two added members.
    EXPECT_THAT(mEvents->Events(),
                ElementsAre(FieldsAre(3, 0, 0, ""), FieldsAre(4, 77, 0, ""), FieldsAre(5, 0, 0, R"({"a": 1})"),
                            FieldsAre(6, 0, 0, ""), FieldsAre(9, 0, 0, styled(R"("a": 1, )" + added)),
                            FieldsAre(13, 0, 0, styled(added)), FieldsAre(15, 0, 0, R"({"a": 1})"),
                            FieldsAre(11, 77, 0, ""), FieldsAre(10, 0, 0, "")));
    EXPECT_EQ(Start(1).type, kEventStarted);
}

TEST_F(Recognition, AFullQueueDropsOnlyLevelsAndPartialResults) {
    Init(1);
    BlockListenerOn(kEventStarted);
    Start(1);
    // 250 levels and 250 partial results meet a listener that takes nothing, and 200 of the 500
    // are kept. The result, the end and the next start come after the queue is full and must still
    // get through.
    for (int i = 0; i < 500; ++i) {
        mDecoder->Report(i % 2 == 0 ? kAsrEventLevel : kAsrEventPartialResult);
    }
    mDecoder->Report(kAsrEventResult, "{}");
    mDecoder->Report(kAsrEventEnded);
    mEngine->StopRecognize();
    mEngine->StartRecognize(SceneText(1));
    mGate.Open();
    // The events are counted right after this call, so it may return only when everything queued
    // has been delivered.
    mEngine->DestroyEngine();
    EXPECT_THAT(mEvents->Types({kEventLevel, kEventPartialResult}), ElementsAre(1, 12, 9, 10, 12));
    EXPECT_EQ(mEvents->Events().size(), 5u + 200);
}

TEST_F(Recognition, CancelThenStartDeliversNothingOfTheOldRuns) {
    Init(1);
    BlockListenerOn(kEventStarted);
    Start(1);
    mDecoder->Report(kAsrEventResult, "{}");
    mDecoder->Report(kAsrEventEnded);
    // The result and the end are already queued behind the blocked listener, and the cancel must
    // remove both: neither 9 nor 10 is in the list below.
    mEngine->CancelRecognize();

    // A start that a cancel overtakes loads nothing.
    EXPECT_CALL(*mDecoder, LoadResource).Times(1);
    mEngine->StartRecognize(SceneText(1));
    mEngine->CancelRecognize();
    mEngine->StartRecognize(SceneText(1));
    mGate.Open();
    mEvents->WaitFor(kEventStarted);
    Drain();
    EXPECT_THAT(mEvents->Types(), ElementsAre(1, 12, 12, kEventReport));
}

TEST_F(Recognition, AnOldRunsMessagesKeepItsSceneAndLeaveTheNewRunAlone) {
    Init(1);
    BlockListenerOn(kEventStarted);
    Start(1);
    mDecoder->Report(kAsrEventResult, "{}");
    mDecoder->Report(kAsrEventEnded);
    // Unlike a cancel, a stop keeps what is queued, so the old result and end are still delivered,
    // and the start that is stopped right away still reports itself.
    mEngine->StopRecognize();
    mEngine->StartRecognize(SceneText(401));
    mEngine->StopRecognize();
    mEngine->StartRecognize(SceneText(401));
    // Written while the listener is still blocked. These bytes belong to the last start and must
    // wait for it.
    Write(100);
    mGate.Open();

    EXPECT_EQ((*ParseJsonObject(mEvents->WaitFor(kEventResult).text))["scenario_type"], 1);
    Drain();
    EXPECT_THAT(mEvents->Types(), ElementsAre(1, 12, 9, 10, 12, 12, kEventReport));
    // The old run's end has been delivered by now. If it had ended the new run, these 20 bytes
    // would be refused and the total would not be 100 + 20.
    Write(20);
    EXPECT_EQ(mDecoder->QueuedBytes(), 120);
}

TEST_F(Recognition, AFailedStartLeavesNothingBehind) {
    Init(1);
    MockDecoder& decoder = *mDecoder;
    const std::string config = mDir / "fst/incomingcall/config.json";
    // Each case breaks one step of a start, roughly in the order the steps are taken: the text,
    // the scene, the configuration file, then the decoder calls one by one. An exception from the
    // decoder must turn into an error event as well.
    const struct {
        int code;
        std::string text;
        std::function<void()> sabotage;
    } cases[] = {
        {kErrorBadParams, "[1]", [] {}},
        {kErrorBadParams, "{}", [] {}},
        {kErrorBadParams, SceneText(6), [] {}},
        {kErrorBadParams, SceneText(1), [&] { Testing::WriteFile(config, R"({"AsrEngineParams": [1]})"); }},
        {kErrorGeneral, SceneText(1), [&] { EXPECT_CALL(decoder, SetPostProcessor).WillOnce(Return(false)); }},
        {kErrorGeneral, SceneText(1), [&] { EXPECT_CALL(decoder, LoadResource).WillOnce(Return(false)); }},
        {kErrorGeneral, SceneText(1), [&] { EXPECT_CALL(decoder, LoadDecodableInfo).WillOnce(Return(false)); }},
        {kErrorGeneral, SceneText(1), [&] { EXPECT_CALL(decoder, InitDecoder(_)).WillOnce(Throw(std::bad_alloc())); }},
        {kErrorStartDecoding, SceneText(1), [&] { EXPECT_CALL(decoder, StartDecoding).WillOnce(Return(false)); }},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(&failure - cases);
        failure.sabotage();
        // Both calls are expected exactly once in every case, even where the text is refused
        // before anything could be loaded.
        EXPECT_CALL(decoder, ReleaseDecoder);
        EXPECT_CALL(decoder, UnloadResource);
        mEngine->StartRecognize(failure.text);
        // Audio may arrive before the failure is known. It must be gone after the stop, or the
        // next run would begin with it.
        Write(100);
        EXPECT_THAT(mEvents->WaitForAny({kEventStarted, kEventError}), IsEvent(kEventError, failure.code));
        mEngine->StopRecognize();
        EXPECT_EQ(decoder.QueuedBytes(), 0);
        // Ends the case's own expectations, so that a call made to fail once does not affect the
        // next case, and the file is then restored for the same reason.
        testing::Mock::VerifyAndClearExpectations(&decoder);
        Testing::WriteFile(config, "{}");
    }
    EXPECT_CALL(decoder, LoadResource);
    EXPECT_EQ(Start(1).type, kEventStarted);
}

TEST_F(Recognition, TheSixthEngineIsRefusedTwiceUntilAnotherStops) {
    EngineRig others[5];
    for (EngineRig& other : others) {
        other.Init(1);
        ASSERT_EQ(other.Start(1).type, kEventStarted);
    }
    // Five engines are running, so this start fails. The refusal reaches the listener as two equal
    // error events.
    Init(1);
    Start(1);
    Drain();
    EXPECT_THAT(mEvents->Events(kEventError), ElementsAre(IsEvent(11, 10015), IsEvent(11, 10015)));

    others[0].mEngine->StopRecognize();
    EXPECT_EQ(Start(1).type, kEventStarted);
    // Destroying a running engine gives its place back just as a stop does, which lets the first
    // engine start again.
    others[1].mEngine.reset();
    EXPECT_EQ(others[0].Start(1).type, kEventStarted);
}

TEST_F(Recognition, TheListenerMayStartAndStop) {
    // The hook runs inside the engine's callback, so none of the three calls may wait for that
    // callback to return. It is set before Init because Init triggers it.
    mEvents->SetHook([this](const Event& event) {
        if (event.type == kEventInitFinished) {
            mEngine->StartRecognize(SceneText(1));
            mEngine->StopRecognize();
            mEngine->StartRecognize(SceneText(1));
        }
    });
    EXPECT_CALL(*mDecoder, StopDecoding);
    Init(1);
    mEvents->WaitFor(kEventStarted);
    mEvents->WaitFor(kEventStarted);
    Write(20);
    EXPECT_EQ(mDecoder->QueuedBytes(), 20);
}

TEST_F(Recognition, NoWriteOutlastsItsRun) {
    Init(1);
    std::atomic<bool> done = false;
    // Writes without pause, also between the runs, so that some writes race with the end of a run.
    std::thread writer([&] {
        while (!done) {
            Write(2);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 200; ++round) {
        mEngine->StartRecognize(SceneText(1));
        round % 2 == 0 ? mEngine->StopRecognize() : mEngine->CancelRecognize();
        // A write that slips in after the stop or cancel has returned would leave 2 bytes or more
        // here. EXPECT rather than ASSERT lets the loop go on to the join: leaving the test with
        // the thread still joinable would end the program.
        EXPECT_EQ(mDecoder->QueuedBytes(), 0);
    }
    done = true;
    writer.join();
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
