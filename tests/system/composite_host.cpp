/*
 * Runs the real engine in a test, with the members of its composite decoder held in step. The
 * engine's factory is given a composite that hands one shared Lockstep to its members as their
 * voice detector, so a member that asks about a buffer waits there until the others have asked
 * too. CompositeHost sends requests and audio to the engine and waits for its events and log
 * lines. Init comes before Start, which reuses its scene, and Finish ends the run.
 */
#include "system/composite_host.h"

#include <stdexcept>

#include "composite/mxc_decoder_composite.h"
#include "engine/decoder_factory.h"
#include "engine/engine_core.h"
#include "support/test_paths.h"

namespace DodazOreduz::Testing {
namespace {

using namespace Speech::Asr;

constexpr std::chrono::seconds kDeadline(120);

class LockstepComposite : public MxcDecoderComposite {
public:
    explicit LockstepComposite(std::shared_ptr<Lockstep> lockstep) : mLockstep(std::move(lockstep)) {}

    void SetVoiceDetector(std::shared_ptr<VoiceDetector> /*detector*/) override {
        // The detector passed in is dropped, so that all calls meet in the shared one.
        MxcDecoderComposite::SetVoiceDetector(mLockstep);
    }
    void StopDecoding() override {
        // Must come first: a member may be waiting in Detect for a turn that will never fill, and
        // a stop that waits for that member would hang.
        mLockstep->Dissolve();
        MxcDecoderComposite::StopDecoding();
    }
    void CancelDecoding() override {
        mLockstep->Dissolve();
        MxcDecoderComposite::CancelDecoding();
    }

private:
    const std::shared_ptr<Lockstep> mLockstep;
};

EngineParts PartsWith(const std::shared_ptr<Lockstep>& lockstep) {
    // The capture by value keeps the lockstep alive for as long as the engine can make decoders.
    return {[lockstep](DecoderType type) -> std::shared_ptr<AsrDecoder> {
                return type == kDecoderMxcComposite ? std::make_shared<LockstepComposite>(lockstep)
                                                    : DecoderFactory::CreateDecoder(type);
            },
            [](LexiconType type, const std::string& resPath, const std::string& package) {
                return std::make_shared<Lexicon>(type, resPath, package);
            }};
}

void Overwrite(Json::Value& object, const Json::Value& changes) {
    for (const std::string& key : changes.getMemberNames()) {
        // A nested object is replaced as a whole, not merged.
        object[key] = changes[key];
    }
}

bool IsPreWakeup(const Json::Value& result) {
    return result["result_type"] == "pre_wakeup";
}

}  // namespace

bool Lockstep::Init(std::shared_ptr<LocalAsrEngineParams> params) {
    const std::lock_guard lock(mMutex);
    mCalls = 0;
    mDissolved = false;
    return SilenceDetector::Init(std::move(params));
}

bool Lockstep::Detect(const Speech::Utils::SampleBuffer* buffer, float& level) {
    std::unique_lock lock(mMutex);
    // With 3 members, calls 0 to 2 wait for a count of 3 and calls 3 to 5 for 6. This holds only
    // if each member calls once for each buffer.
    const size_t endOfTurn = (mCalls++ / mMembers + 1) * mMembers;
    mChanged.notify_all();
    mChanged.wait(lock, [&] { return mCalls >= endOfTurn || mDissolved; });
    // Still under the lock, so the members' threads use the shared detector one at a time.
    return SilenceDetector::Detect(buffer, level);
}

void Lockstep::WaitUntilTaken(size_t buffers) {
    std::unique_lock lock(mMutex);
    // Counts from the last Init, not from this call: 2 buffers and 3 members need 6 calls. A call
    // counts on entry, so the last buffer may not be decoded yet.
    if (!mChanged.wait_for(lock, kDeadline, [&] { return mCalls >= buffers * mMembers; })) {
        throw std::runtime_error("the members take no audio");
    }
}

void Lockstep::Dissolve() {
    const std::lock_guard lock(mMutex);
    // Stays set until the next Init, so later calls pass without waiting.
    mDissolved = true;
    mChanged.notify_all();
}

CompositeHost::CompositeHost() : mEngine(PartsWith(mLockstep)) {
    mEngine.SetListener(mHeard);
}

void CompositeHost::Configure(const Json::Value& changes) const {
    mResources.EditJson("wakeup_config.json", [&](Json::Value& root) { Overwrite(root, changes); });
}

int CompositeHost::Init(int scene, const std::string& more) {
    mScene = scene;
    Json::Value params = mResources.InitParams(scene);
    // Applied last, so the caller's values win over the defaults.
    Overwrite(params, ParseJson(more));
    mEngine.InitEngine(params.toStyledString());
    return mHeard->WaitFor(kEventInitFinished).param2;
}

int CompositeHost::Start(const std::string& more) {
    Json::Value params = ParseJson(more);
    // Set after parsing, so the scene from Init wins over one in the text.
    params["scenario_type"] = mScene;
    mEngine.StartRecognize(params.toStyledString());
    return mHeard->WaitForAny({kEventStarted, kEventError}).param1;
}

void CompositeHost::Write(const Samples& samples) {
    // WriteAudio takes a pointer to bytes that are not const, so it gets a copy.
    std::string bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
    const int size = static_cast<int>(bytes.size());
    mEngine.WriteAudio(reinterpret_cast<unsigned char*>(bytes.data()), size, 0, size);
}

void CompositeHost::WaitForLog(const std::string& text, size_t count) const {
    if (!mLog.WaitFor(text, count, kDeadline)) {
        throw std::runtime_error("the log never said: " + text);
    }
}

Json::Value CompositeHost::Next(int event) {
    for (;;) {
        // Early wake-up results are passed over, and the wait starts again for the next event.
        if (Json::Value json = ParseJson(mHeard->WaitFor(event).text); !IsPreWakeup(json)) {
            return json;
        }
    }
}

void CompositeHost::Finish() {
    mEngine.StopRecognize();
    mEngine.DestroyEngine();
}

std::vector<Json::Value> CompositeHost::All(int event) const {
    std::vector<Json::Value> all;
    for (const Event& heard : mHeard->Events(event)) {
        if (Json::Value json = ParseJson(heard.text); !IsPreWakeup(json)) {
            all.push_back(std::move(json));
        }
    }
    return all;
}

Samples ClipSamples(const std::string& clip) {
    return ReadWav(DataPath("audio/" + clip));
}

}  // namespace DodazOreduz::Testing
