// What the composites share: the queue, the thread, and the start and end of the members.

#include "composite/decoder_composite.h"

#include <gmock/gmock.h>

#include <future>

#include "config/local_asr_engine_params.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;

// A member decoder whose results the test sets beforehand. It does no work, but records whether it
// runs and how often it was released.
struct ScriptedMember : AsrDecoder {
    using AsrDecoder::InitDecoder;
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> /*params*/) override { return canInit; }
    // Assigns and returns the flag, so a refused start also leaves `running` false.
    bool StartDecoding() override { return running = canStart; }
    void StopDecoding() override { running = false; }
    void CancelDecoding() override { running = false; }
    void ReleaseDecoder() override { ++releases; }
    void SetDecExtFunction(DecExtFunction& /*ext*/) override {}

    // Delivers an event as a real member would, through the listener, so a test calls it only
    // after a start.
    void Send(int event, const std::string& text = {}) { mListener->Notify(event, 0, 0, text); }

    bool canInit = true;
    bool canStart = true;
    bool running = false;
    int releases = 0;
};

// Notes the texts of the events. At "wait" its thread stands still until it is let go, and "throw" throws.
struct NotingComposite : DecoderComposite {
    // The members are in place from the start, so CreateDecoders has nothing to do. `first` and
    // `second` are already built when this body runs.
    NotingComposite() : DecoderComposite("NotingComposite", Acceleration::kIgnored) { mDecoders = {first, second}; }
    // The thread calls this class's override and uses its fields, so it has to end before they are
    // destroyed; the base destructor would be too late.
    ~NotingComposite() override { InternalRelease(); }

    bool Start() { return BeginRun(nullptr) && StartDecoding(); }

    bool CreateDecoders() override { return true; }
    void ProcessDecoderEvents(const Utils::Message& message) override {
        if (message.mText == "wait") {
            // A promise can be fulfilled only once, so each composite can take a single "wait".
            waiting.set_value();
            letGo.get_future().wait();
        } else if (message.mText == "throw") {
            throw std::runtime_error("thrown");
        } else {
            texts.push_back(message.mText);
        }
    }

    const std::shared_ptr<ScriptedMember> first = std::make_shared<ScriptedMember>();
    const std::shared_ptr<ScriptedMember> second = std::make_shared<ScriptedMember>();
    std::promise<void> waiting;
    std::promise<void> letGo;
    std::vector<std::string> texts;
};

TEST(DecoderComposite, AFullQueueLosesNeitherResultsNorTheQuit) {
    NotingComposite composite;
    ASSERT_TRUE(composite.Start());
    composite.first->Send(kAsrEventResult, "wait");
    // Once this returns, the thread is held inside the handler, and whatever is sent next piles up
    // in the queue.
    composite.waiting.get_future().wait();
    for (int i = 0; i < 150; ++i) {
        composite.first->Send(kAsrEventLevel);
        composite.first->Send(kAsrEventPartialResult, "partial");
    }
    composite.second->Send(kAsrEventResult, "result");
    composite.second->Send(kAsrEventSyncReached);

    // The release queues its quit behind all that, and cannot return before the thread goes on.
    composite.StopDecoding();
    // Runs on a thread of its own because it blocks until `letGo` is set. The 50 ms show that it
    // is blocked; the 60 s are only an upper limit.
    auto released = std::async(std::launch::async, [&] { composite.ReleaseDecoder(); });
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    composite.letGo.set_value();
    ASSERT_EQ(released.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    // Of the 150 partial results 100 are kept. The level events have no text and would show up as
    // empty strings, but none is expected. The result and the sync event, whose text is the final
    // "", arrive although they were sent last.
    std::vector<std::string> expected(100, "partial");
    expected.insert(expected.end(), {"result", ""});
    EXPECT_EQ(composite.texts, expected);
}

TEST(DecoderComposite, AnExceptionOrALateEventDoesNotReachTheNext) {
    NotingComposite composite;
    ASSERT_TRUE(composite.Start());
    // The exception may cost only its own event: the next one must still be handled by the same
    // run.
    composite.first->Send(kAsrEventResult, "throw");
    composite.first->Send(kAsrEventResult, "first run");
    composite.ReleaseDecoder();
    // Sent while no run is active. It must neither be noted nor wait in the queue for the second
    // run.
    composite.first->Send(kAsrEventResult, "late");

    ASSERT_TRUE(composite.Start());
    composite.first->Send(kAsrEventResult, "second run");
    composite.ReleaseDecoder();
    EXPECT_THAT(composite.texts, ElementsAre("first run", "second run"));
}

TEST(DecoderComposite, AMemberThatFailsLeavesNothingRunning) {
    const Testing::LogCapture log;
    NotingComposite composite;
    // The first member is initialised before the second one fails, so it has to be released again,
    // exactly once.
    composite.second->canInit = false;
    EXPECT_FALSE(composite.Start());
    EXPECT_EQ(composite.first->releases, 1);

    composite.second->canInit = true;
    // Now the failure comes one step later, when the first member has already started and must be
    // stopped.
    composite.second->canStart = false;
    EXPECT_FALSE(composite.Start());
    EXPECT_FALSE(composite.first->running);
    composite.ReleaseDecoder();
    // Counted over both failed starts: the one thread that was entered was also left.
    EXPECT_EQ(log.Count("composite thread enter"), 1u);
    EXPECT_EQ(log.Count("composite thread exit"), 1u);

    // The earlier failures must not keep the same composite from starting.
    composite.second->canStart = true;
    EXPECT_TRUE(composite.Start());
    EXPECT_TRUE(composite.first->running && composite.second->running);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
