/*
 * Plays a long recording to the real decoder while the listener is stuck in its started event, and
 * checks that an overfull queue costs neither the result nor the end of the run.
 */
#include "engine/engine_fixture.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using SlowListener = EngineTest;

// With the real decoder, whose level events fill the queue after 8 s of audio.
TEST_F(SlowListener, StillGetsTheResultAndTheEnd) {
    const Testing::SampleResources resources;
    mEngine = std::make_unique<LocalAsrEngine>();
    // The listener has to be set before InitEngine, or the event awaited below could be missed.
    mEngine->SetListener(mEvents);
    mEngine->InitEngine(resources.InitParams(1).toStyledString());
    mEvents->WaitFor(kEventInitFinished);
    BlockListenerOn(kEventStarted);
    Start(1, R"(, "auto_quit": false)");

    const std::string command = Testing::ClipPcm("answer_1.wav");
    std::string pcm = Testing::SilencePcm(20'000);
    // Puts the command over the last bytes of the silence and keeps the length, so the queue is
    // full of level events before there is a result.
    pcm.replace(pcm.size() - command.size(), command.size(), command);
    auto* const data = reinterpret_cast<unsigned char*>(pcm.data());
    const int size = static_cast<int>(pcm.size());
    mEngine->WriteAudio(data, size, 0, size);
    mEngine->WriteAudio(data, size, 0, 0);
    // Only when the decode thread has ended is everything queued, so the gate must stay closed
    // until then.
    ASSERT_TRUE(mLog.WaitFor("exit nnet2 decode thread"));
    EXPECT_TRUE(mLog.Contains("msg queue full"));

    mGate.Open();
    EXPECT_THAT(mEvents->WaitFor(kEventResult).text, testing::HasSubstr("raw"));
    mEvents->WaitFor(kEventEnded);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
