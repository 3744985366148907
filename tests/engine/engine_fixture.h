#pragma once

#include <gmock/gmock.h>
#include <json/value.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dodaz_asr/local_asr_engine.h"
#include "engine/engine_core.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {

// Holds a thread until the test lets it go.
class Gate {
public:
    void Pass();
    void WaitUntilReached();
    void Open();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReached = false;
    bool mOpen = false;
};

// Succeeds in everything unless a test says otherwise, and reports only what the test has it report.
class MockDecoder : public AsrDecoder {
public:
    MockDecoder();

    void Report(int event, const std::string& text = "", int param = 0) { mListener->Notify(event, param, 0, text); }
    void Accelerate() { mListener->SetAcceleration(true); }

    // What a decoding thread would see now.
    const LocalAsrEngineParams& Params();

    // The bytes written since the queue was last cleared.
    int QueuedBytes() const { return mQueuedBytes; }

    void WriteAudio(unsigned char*, int, int, int size) override { mQueuedBytes += size; }
    void ClearBufferQueue() override { mQueuedBytes = 0; }

    MOCK_METHOD(int, InitBufferQueue, (unsigned), (override));
    MOCK_METHOD(void, SetCompositeNum, (int, int), (override));
    MOCK_METHOD(void, SetCompositeFeature, (bool), (override));
    MOCK_METHOD(void, SetNormalDecoderType, (int), (override));
    MOCK_METHOD(void, SetPlatformFeature, (bool), (override));
    MOCK_METHOD(void, SetDecExtFunction, (DecExtFunction&), (override));
    MOCK_METHOD(bool, SetPostProcessor, (int), (override));
    MOCK_METHOD(bool, LoadResource, (DecoderResourceConfigs&, const std::shared_ptr<LocalAsrEngineParams>&),
                (override));
    MOCK_METHOD(bool, LoadDecodableInfo, (), (override));
    MOCK_METHOD(bool, LoadUpdateRes, (const std::string&, (std::vector<std::pair<void*, void*>>&)), (override));
    MOCK_METHOD(bool, InitDecoder, (std::shared_ptr<LocalAsrEngineParams>), (override));
    MOCK_METHOD(void, SetAutoQuit, (bool), (override));
    MOCK_METHOD(bool, StartDecoding, (), (override));
    MOCK_METHOD(void, StopDecoding, (), (override));
    MOCK_METHOD(void, CancelDecoding, (), (override));
    MOCK_METHOD(void, ReleaseDecoder, (), (override));
    MOCK_METHOD(void, UnloadResource, (), (override));
    MOCK_METHOD(void, EnableDBNorm, (unsigned short), (override));
    MOCK_METHOD(void, SetReloadFstRes, (), (override));
    MOCK_METHOD(void, SetSkipFrame, (bool), (override));
    MOCK_METHOD(void, UpdateWordConfThres, (), (override));
    MOCK_METHOD(void, UpdateResourceScenario, (int, int), (override));
    MOCK_METHOD(void, SetDecoderMode, (int), (override));
    MOCK_METHOD(void, SetEnableWriteE2E, (bool), (override));
    MOCK_METHOD(void, SetLowThresReportFlag, (int, bool), (override));
    MOCK_METHOD(void, SetKws1WakeupType, (int), (override));
    MOCK_METHOD(void, SetSupportUnconfWord, (bool), (override));
    MOCK_METHOD(void, SetNativeBind, (bool), (override));

private:
    std::atomic<int> mQueuedBytes = 0;
};

class MockBuilder : public LexiconImplBase {
public:
    MOCK_METHOD(int, Init, (), (override));
    MOCK_METHOD(void, Release, (), (override));
    MOCK_METHOD(int, Update, (LexiconInfo&), (override));
    MOCK_METHOD(void, Cancel, (), (override));
    MOCK_METHOD(void, MakeReplaceFst, (), (override));
    MOCK_METHOD(void, GetUpdatedFst, (fst::StdVectorFst*&), (override));
    MOCK_METHOD(int, CheckPhrase, (LexiconInfo&), (override));
};

// An engine around the two doubles, with a resource folder that holds configurations but no real model or graph.
class EngineRig {
public:
    EngineRig();

    // A complete initialisation text for the scene; `more` holds further members, each after a comma.
    std::string InitText(int scene, const std::string& more = "") const;
    static std::string SceneText(int scene, const std::string& more = "");

    // These return the event that answers the call.
    Testing::Event Init(int scene, const std::string& more = "");
    Testing::Event Start(int scene, const std::string& more = "");

    void Write(int bytes);

    // Holds the main thread inside the listener, so that later messages stay queued until `mGate` opens.
    void BlockListenerOn(int event);

    // Returns when the main thread has dealt with everything that is queued. Needs an engine that is not cancelled.
    void Drain();

    Testing::TempDir mDir;
    Gate mGate;
    DecoderType mDecoderType = kDecoderReserved;
    const std::shared_ptr<MockDecoder> mDecoder = std::make_shared<testing::NiceMock<MockDecoder>>();
    const std::shared_ptr<MockBuilder> mBuilder = std::make_shared<testing::NiceMock<MockBuilder>>();
    const std::shared_ptr<Testing::EventRecorder> mEvents = std::make_shared<Testing::EventRecorder>();
    std::unique_ptr<AsrEngine> mEngine;
};

class EngineTest : public testing::Test, public EngineRig {
protected:
    ~EngineTest() override {
        mGate.Open();
        mEngine.reset();
    }

    Testing::LogCapture mLog;
};

MATCHER_P2(IsEvent, type, param1, "") {
    return arg.type == type && arg.param1 == param1;
}

}  // namespace DodazOreduz::Speech::Asr
