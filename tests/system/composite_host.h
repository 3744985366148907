#pragma once

#include <gmock/gmock.h>
#include <json/json.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dodaz_asr/local_asr_engine.h"
#include "frontend/silence_detector.h"
#include "support/chord_spotter.h"
#include "support/event_recorder.h"
#include "support/log_capture.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Testing {

// The multi-channel composite tells nothing of its progress, and what it hears depends on its members keeping step, as
// they do behind a microphone. This voice detector, which each TDNN member asks once for each sample buffer, makes them
// wait for one another, and the writer for them.
class Lockstep : public Speech::Asr::SilenceDetector {
public:
    bool Init(std::shared_ptr<Speech::Asr::LocalAsrEngineParams> params) override;
    bool Detect(const Speech::Utils::SampleBuffer* buffer, float& level) override;

    // The TDNN members that get audio.
    void SetMembers(size_t count) { mMembers = count; }
    // Throws if they have not all begun on so many buffers by the deadline.
    void WaitUntilTaken(size_t buffers);
    // For the end of a run: nobody waits any more.
    void Dissolve();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    size_t mMembers = 1;
    size_t mCalls = 0;
    bool mDissolved = false;
};

// An engine with real composites and members, on a copy of the sample resources.
class CompositeHost : public testing::Test {
protected:
    CompositeHost();

    // Sets the members of `changes` in the wake-up configuration.
    void Configure(const Json::Value& changes) const;

    // The code of kEventInitFinished. `more` is a JSON object with further keys.
    int Init(int scene, const std::string& more);
    // 0, or the code of kEventError.
    int Start(const std::string& more = "{}");
    void Write(const Samples& samples);
    // Throws at the deadline.
    void WaitForLog(const std::string& text, size_t count = 1) const;
    // The next event of the type, passing over pre-wake-ups.
    Json::Value Next(int event);
    // Stops and destroys the engine, after which it has sent all that it ever will.
    void Finish();
    // All events of the type so far, without pre-wake-ups.
    std::vector<Json::Value> All(int event) const;

    const SampleResources mResources;
    const LogCapture mLog;
    const std::shared_ptr<Lockstep> mLockstep = std::make_shared<Lockstep>();
    const std::shared_ptr<EventRecorder> mHeard = std::make_shared<EventRecorder>();
    Speech::Asr::LocalAsrEngine mEngine;

private:
    int mScene = 0;
};

Samples ClipSamples(const std::string& clip);

}  // namespace DodazOreduz::Testing
