#include "engine/engine_fixture.h"

namespace DodazOreduz::Speech::Asr {

using testing::_;
using testing::Return;

void Gate::Pass() {
    std::unique_lock lock(mMutex);
    mReached = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mOpen; });
}

void Gate::WaitUntilReached() {
    std::unique_lock lock(mMutex);
    ASSERT_TRUE(mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mReached; }));
}

void Gate::Open() {
    const std::lock_guard lock(mMutex);
    mOpen = true;
    mChanged.notify_all();
}

MockDecoder::MockDecoder() {
    ON_CALL(*this, SetPostProcessor).WillByDefault(Return(true));
    ON_CALL(*this, LoadResource).WillByDefault(Return(true));
    ON_CALL(*this, LoadDecodableInfo).WillByDefault(Return(true));
    ON_CALL(*this, LoadUpdateRes).WillByDefault(Return(true));
    ON_CALL(*this, StartDecoding).WillByDefault(Return(true));
    ON_CALL(*this, InitDecoder(_)).WillByDefault([this](const auto& params) {
        mParams = params->MakeWorkingCopy();
        return true;
    });
}

const LocalAsrEngineParams& MockDecoder::Params() {
    mParams->Refresh();
    return *mParams;
}

EngineRig::EngineRig() {
    Testing::WriteFile(mDir / "mdl/nnet2/acoustic.mdl", "model<Version>7");
    Testing::WriteFile(mDir / "fst/incomingcall/config.json", R"({"AsrEngineParams": {"EngineControl": {
        "vad_front_wait_time_ms_": "3000", "vad_end_wait_time_ms_": "600", "timeout_thres_ms_": "9000"}}})");
    Testing::WriteFile(mDir / "wakeup_config.json", R"({"CompositeParam": {"CompositeNum": 2}, "AsrParams": {
        "Recognition": [0, 0, 0, 0, 200, 0, 0, 1, 0, 1, 0, 0, 0.25], "DrvParam": [0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0.5]
    }})");
    Testing::WriteFile(mDir / "data/.keep", "");

    EngineParts parts;
    parts.makeDecoder = [this](DecoderType type) {
        mDecoderType = type;
        return mDecoder;
    };
    parts.makeLexicon = [this](auto&&...) { return std::make_shared<Lexicon>(mBuilder); };
    mEngine = std::make_unique<LocalAsrEngine>(parts);
    mEngine->SetListener(mEvents);
}

std::string EngineRig::InitText(int scene, const std::string& more) const {
    const auto path = [this](const std::string& key, const std::string& relative) {
        return ", \"" + key + "\": \"" + mDir / relative + '"';
    };
    return SceneText(scene, path("res_path", "") + path("lexicon_path", "fst") + path("data_path", "data") +
                                path("acousticsModel", "mdl/nnet2/acoustic.mdl") + path("domainDict", "dict") +
                                path("fst", "fst/graph") + R"(, "packageName": "app")" + more);
}

std::string EngineRig::SceneText(int scene, const std::string& more) {
    return R"({"scenario_type": )" + std::to_string(scene) + more + "}";
}

Testing::Event EngineRig::Init(int scene, const std::string& more) {
    EXPECT_EQ(mEngine->InitEngine(InitText(scene, more)), kSuccess);
    return mEvents->WaitFor(kEventInitFinished);
}

Testing::Event EngineRig::Start(int scene, const std::string& more) {
    mEngine->StartRecognize(SceneText(scene, more));
    return mEvents->WaitForAny({kEventStarted, kEventError});
}

void EngineRig::Write(int bytes) {
    std::vector<unsigned char> audio(bytes);
    mEngine->WriteAudio(audio.data(), bytes, 0, bytes);
}

void EngineRig::BlockListenerOn(int event) {
    mEvents->SetHook([this, event](const Testing::Event& heard) {
        if (heard.type == event) {
            mGate.Pass();
        }
    });
}

void EngineRig::Drain() {
    mDecoder->Report(kAsrEventReport);
    mEvents->WaitFor(kEventReport);
}

}  // namespace DodazOreduz::Speech::Asr
