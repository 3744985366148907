/*
 * Runs lexicon updates through the engine with a mocked builder and decoder, to pin down who may
 * update when and what the listener hears of it. An accepted request goes to the graph-maker
 * thread, which calls the builder, and the outcome comes back through the main thread as an event.
 * Gates hold a build at a known point, so that a cancel, a second request or a teardown is sure to
 * meet it while it runs.
 */
#include <fst/vector-fst.h>

#include <future>

#include "engine/engine_fixture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::_;
using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::Return;
using testing::Throw;
using LexiconUpdate = EngineTest;

auto LoadsFrom(const std::string& folder) {
    return Field(&DecoderResourceConfigs::mOnlineLexiconResPath, folder);
}

// The four texts name a wrong scene, name none, or are not an object. They share one outcome, an
// error event with the builder left unasked.
TEST_F(LexiconUpdate, RequestsForOtherScenesAreRefused) {
    Init(401);
    EXPECT_CALL(*mBuilder, Update).Times(0);
    for (const std::string& text : {SceneText(1), SceneText(304), std::string("{}"), std::string("[1]")}) {
        mEngine->UpdateLexicon(text);
        EXPECT_EQ(mEvents->WaitFor(kEventError).param1, kErrorBadParams) << text;
    }
}

// The first build is held at the gate while the competing calls are made. The second one throws,
// and its being accepted at all shows that the first event ended the exclusion.
TEST_F(LexiconUpdate, AnUpdateExcludesOthersUntilItsEvent) {
    Init(401);
    EXPECT_CALL(*mBuilder, Update(AllOf(Field(&LexiconInfo::mScene, 301), Field(&LexiconInfo::mResPath, mDir / ""),
                                        Field(&LexiconInfo::mLexiconPath, mDir / "fst/"),
                                        Field(&LexiconInfo::mUpdateText, SceneText(301)))))
        .WillOnce([this](auto&) {
            mGate.Pass();
            return 42;
        })
        .WillOnce(Throw(std::length_error("")));
    mEngine->UpdateLexicon(SceneText(301));
    mGate.WaitUntilReached();
    LexiconInfo info;
    mEngine->UpdateLexicon(SceneText(302));
    EXPECT_FALSE(mEngine->UpdateLexiconSync(info));
    EXPECT_EQ(mEngine->CheckPhraseValid(info), -1);
    // Cancelling recognition must leave the update alone: the builder's 42 still arrives unchanged
    // as the event's first parameter.
    mEngine->CancelRecognize();
    mGate.Open();
    EXPECT_EQ(mEvents->WaitFor(kEventLexiconUpdated).param1, 42);

    mEngine->UpdateLexicon(SceneText(301));
    // An exception from the builder turns into a failure code, so the listener still gets its
    // event.
    EXPECT_EQ(mEvents->WaitFor(kEventLexiconUpdated).param1, kErrorGeneral);
}

TEST_F(LexiconUpdate, ACancelledUpdateDoesNotEndTheNextOne) {
    Init(401);
    // mGate stays open once the first build is let go, so the 303 build needs a gate of its own to
    // be held.
    Gate second;
    // Three cancels follow but two reach the builder, since the repeated one finds no update left
    // to cancel.
    EXPECT_CALL(*mBuilder, Cancel).Times(2);
    EXPECT_CALL(*mBuilder, Update(Field(&LexiconInfo::mScene, 301))).WillOnce([this](auto&) {
        mGate.Pass();
        return 1;
    });
    EXPECT_CALL(*mBuilder, Update(Field(&LexiconInfo::mScene, 303))).WillOnce([&](auto&) {
        second.Pass();
        return 2;
    });
    mEngine->UpdateLexicon(SceneText(301));
    mGate.WaitUntilReached();
    mEngine->CancelUpdateLexicon();
    mEngine->UpdateLexicon(SceneText(302));  // Cancelled before it begins, so never built.
    mEngine->CancelUpdateLexicon();
    mEngine->CancelUpdateLexicon();
    mEngine->UpdateLexicon(SceneText(303));
    mGate.Open();
    second.WaitUntilReached();
    // The 303 build has begun, so the graph-maker is done with 301. Draining makes the main thread
    // deal with anything 301 left in the queue before the next check.
    Drain();

    LexiconInfo info;
    // Still refused, so the late end of 301 has not been mistaken for the end of 303.
    EXPECT_FALSE(mEngine->UpdateLexiconSync(info));
    second.Open();
    mEvents->WaitFor(kEventLexiconUpdated);
    // Three requests give one event, with the 2 of scene 303; the 1 returned by the cancelled
    // build is dropped.
    EXPECT_THAT(mEvents->Events(kEventLexiconUpdated), ElementsAre(IsEvent(8, 2)));
}

TEST_F(LexiconUpdate, TheGraphFolderChangesOnlyWhenAGraphIsHandedOver) {
    Init(301);
    // Does one update, then unloads the model so that the next start has to load again and shows
    // which graph folder is in use.
    const auto updateAndLoadFrom = [this](const std::string& folder, size_t graphs) {
        Gate offered;
        offered.Open();
        // WillRepeatedly sets no minimum, so waiting at the gate below is what proves that the
        // call came. The gate is open from the outset and holds nobody.
        EXPECT_CALL(*mDecoder, LoadUpdateRes("/app", testing::SizeIs(graphs))).WillRepeatedly([&](auto&&...) {
            offered.Pass();
            return true;
        });
        EXPECT_CALL(*mDecoder, LoadResource(LoadsFrom(folder), _));
        mEngine->UpdateLexicon(SceneText(301));
        offered.WaitUntilReached();
        mEvents->WaitFor(kEventLexiconUpdated);
        mEngine->UnloadModel();
        EXPECT_EQ(Start(301).type, kEventStarted);
        mEngine->StopRecognize();
        // Has to happen before the lambda returns, because the action above refers to its local
        // gate.
        testing::Mock::VerifyAndClearExpectations(mDecoder.get());
    };
    updateAndLoadFrom(mDir / "fst/", 0);
    // Hands over a raw pointer that nothing here owns any longer, so the receiver has to free the
    // graph.
    EXPECT_CALL(*mBuilder, GetUpdatedFst).WillRepeatedly([](fst::StdVectorFst*& graph) {
        graph = std::make_unique<fst::StdVectorFst>().release();
    });
    updateAndLoadFrom(mDir / "data//app", 1);
}

TEST_F(LexiconUpdate, ARequestDuringAStartNeedsThatStartToBeALargeVocabularyOne) {
    for (const auto& [scene, code] : {std::pair{301, kSuccess}, {401, kErrorGeneral}}) {
        // The hook runs on the main thread, so the start it makes stays queued until it returns.
        // The scene is copied by name because C++17 lambdas cannot capture a structured binding
        // directly.
        mEvents->SetHook([this, scene = scene](const Testing::Event& event) {
            if (event.type == kEventInitFinished) {
                mEngine->StartRecognize(SceneText(scene));
                mEngine->UpdateLexicon(SceneText(301));
                // Holds the start back until the request has given up on it.
                if (scene != 301) {
                    EXPECT_TRUE(mLog.WaitFor("wait start load updatedfst timeout"));
                }
            }
        });
        Init(scene);
        EXPECT_EQ(mEvents->WaitFor(kEventLexiconUpdated).param1, code);
        mEngine->DestroyEngine();
    }
    // One time-out for two rounds: the 301 round got through without any.
    EXPECT_EQ(mLog.Count("wait start load updatedfst timeout"), 1u);
}

TEST_F(LexiconUpdate, OnlyAStartStillUnderWayWhenTheRequestComesUpIsWaitedFor) {
    Init(401);
    EXPECT_CALL(*mBuilder, Update(Field(&LexiconInfo::mScene, 301))).WillOnce([this](auto&) {
        mGate.Pass();
        return 1;
    });
    EXPECT_CALL(*mBuilder, Update(Field(&LexiconInfo::mScene, 302))).WillOnce(Return(2));
    // The graph-maker stays in the cancelled build, so the next request waits in its queue.
    mEngine->UpdateLexicon(SceneText(301));
    mGate.WaitUntilReached();
    mEngine->CancelUpdateLexicon();
    // The listener holds the main thread, so the request is made while the start is still to be handled.
    mEvents->SetHook([this](const Testing::Event& event) {
        if (event.type == kEventError) {
            mEngine->StartRecognize(SceneText(401));
            mEngine->UpdateLexicon(SceneText(302));
        }
    });
    // Scene 1 is refused, which serves here to bring the listener into the hook with an error
    // event.
    mEngine->UpdateLexicon(SceneText(1));
    mEvents->WaitFor(kEventStarted);
    // Opened after the start has finished, so request 302 leaves the queue with no start to wait
    // for.
    mGate.Open();
    EXPECT_EQ(mEvents->WaitFor(kEventLexiconUpdated).param1, 2);
    EXPECT_FALSE(mLog.Contains("wait start load updatedfst timeout"));
}

TEST_F(LexiconUpdate, TeardownAndTheSynchronousCancelReachARunningBuild) {
    Init(401);
    Gate sync;
    EXPECT_CALL(*mBuilder, Update)
        .WillOnce([&](auto&) {
            sync.Pass();
            return kErrorGeneral;
        })
        .WillOnce([this](auto&) {
            mGate.Pass();
            return kErrorGeneral;
        });
    // Nothing else opens these gates before the test ends. If a cancel failed to reach the
    // builder, the synchronous call or the teardown would hang.
    EXPECT_CALL(*mBuilder, Cancel).WillOnce([&] { sync.Open(); }).WillOnce([this] { mGate.Open(); });

    LexiconInfo info;
    // The synchronous update blocks its caller until the build ends, so it needs a thread other
    // than the one that cancels.
    auto built = std::async(std::launch::async, [&] { return mEngine->UpdateLexiconSync(info); });
    sync.WaitUntilReached();
    mEngine->CancelUpdateLexiconSync();
    EXPECT_FALSE(built.get());

    mEngine->UpdateLexicon(SceneText(301));
    mGate.WaitUntilReached();
    mEngine->DestroyEngine();
    // The build that teardown interrupted reports no event.
    EXPECT_THAT(mEvents->Types(), ElementsAre(kEventInitFinished));
}

TEST_F(LexiconUpdate, ALargeVocabularySceneBringsBackItsLastWordsOrGraphs) {
    Testing::WriteFile(mDir / "asr_languageModel_domainDict_13.dat", "{}");
    Testing::WriteFile(mDir / "data/app/oldLexicon.txt", "old words");
    EXPECT_CALL(*mBuilder, Update(Field(&LexiconInfo::mUpdateText, "old words"))).WillOnce(Return(kSuccess));
    EXPECT_CALL(*mBuilder, MakeReplaceFst);
    // The second release has to come from the fixture's destructor, which deletes the engine
    // before the mock is verified.
    EXPECT_CALL(*mBuilder, Release).Times(2);
    Init(2);
    mEngine->DestroyEngine();
    // The file is empty, so its presence is enough to switch from rebuilding the old words to
    // MakeReplaceFst.
    Testing::WriteFile(mDir / "data/app/mHCLGSiteFst.fst", "");
    Init(2);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
