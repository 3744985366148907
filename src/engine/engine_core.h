#pragma once

#include <fst/fst-decl.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "config/local_asr_engine_params.h"
#include "decoder/asr_decoder.h"
#include "dodaz_asr/asr_engine.h"
#include "engine/engine_state.h"
#include "engine/init_params.h"
#include "engine/recognition_slot.h"
#include "engine/run_params.h"
#include "graph/lexicon.h"
#include "utils/message_queue.h"

namespace DodazOreduz::Speech::Asr {

// Where an engine gets its decoder and its graph builder. Either may come back empty.
struct EngineParts {
    std::function<std::shared_ptr<AsrDecoder>(DecoderType type)> makeDecoder;
    std::function<std::shared_ptr<Lexicon>(LexiconType type, const std::string& resPath, const std::string& package)>
        makeLexicon;
};

// The state machine and the two threads behind a LocalAsrEngine. The operations are those of AsrEngine, but may throw.
//
// The main thread turns messages into events: it handles each under `mEngineMutex` and calls the listener after
// releasing it. The graph-maker thread builds graphs, and takes the mutex only before and after a build. Decoding
// threads only post messages, so they can be joined under the mutex.
//
// The listener may block or call back, so nothing but teardown ever waits for the main thread: a call that needs
// the outcome of a queued start carries the start out itself. Teardown from within the listener leaves the join for
// later, and as the threads share ownership of the core, the listener may even delete the engine.
class EngineCore : public std::enable_shared_from_this<EngineCore> {
public:
    explicit EngineCore(EngineParts parts);
    ~EngineCore();

    void SetListener(std::shared_ptr<AsrEngineListener> listener);
    int InitEngine(std::string params);
    void SetParameter(const std::string& params);
    std::string GetParameter(const std::string& params);
    void DestroyEngine();

    void StartRecognize(std::string params);
    void WriteAudio(unsigned char* data, int length, int offset, int count);
    void StopRecognize();
    void CancelRecognize();
    void UnloadModel();
    std::shared_ptr<unsigned char> GetCloudReportData(unsigned decoderId, int channelId, int& length);

    void UpdateLexicon(std::string params);
    void CancelUpdateLexicon();
    int CheckPhraseValid(LexiconInfo& info);
    bool UpdateLexiconSync(LexiconInfo& info);
    void CancelUpdateLexiconSync();

private:
    class LocalAsrDecoderListener;
    using Message = Utils::Message;
    using Queue = std::shared_ptr<Utils::MessageQueue>;

    static constexpr char kLogTag[] = "LocalAsrEngine";

    // The engine's own messages; the ids of AsrEventType lie between them.
    enum MessageId : int {
        kMsgInit = 0,
        kMsgLoadDecodableInfo = 1,
        kMsgStart = 2,
        kMsgUpdateLexicon = 3,  // To the graph-maker thread, as is the next.
        kMsgUpdateFstRes = 4,
        kMsgLexiconUpdated = 12,
    };

    // One recognition. Its messages carry it, because they may still be queued when the next one has begun.
    struct Run {
        uint64_t number = 0;
        std::string params;
        int scene = kSceneNone;
        std::optional<int> startCode;  // Once the start has been carried out.
        bool graphsUpdated = false;    // A large-vocabulary start has loaded its resources.
    };

    // One asynchronous lexicon update, carried by its messages likewise.
    struct LexiconRequest {
        LexiconInfo info;
    };

    struct EventInfo {
        int mType = kEventNone;
        int mParam1 = 0;
        int mParam2 = 0;
        std::string mText = {};
    };

    enum class Ending { kStop, kCancel };

    std::unique_lock<std::mutex> Lock();
    bool IsOnMainThread() const;
    static bool Post(const Queue& queue, int id, int code = 0, std::shared_ptr<void> payload = nullptr);

    // engine_core_events.cpp
    std::shared_ptr<AsrDecoderListener> MakeDecoderListener();
    void AsrEngineThreadMain(const Queue& queue);
    EventInfo ProcessEngineEvents(const Message& message);
    bool IsHiddenByCancel(const EventInfo& event, const Message& message) const;
    static std::shared_ptr<Run> RunOf(const Message& message);

    // engine_core_lifecycle.cpp
    bool CreateThreads();
    void InternalDestroyEngine(std::unique_lock<std::mutex>& lock);
    void FinishThreads(std::unique_lock<std::mutex>& lock);
    EventInfo HandleInitEngine();
    int CreateComponents();
    int CreateDecoder();
    int CreateLexiconBuilder();
    bool HandleloadDecodableInfo();

    // engine_core_recognition.cpp
    void CarryOutStart();
    void FinishPendingStart();
    int HandleStartRecognize();
    int SwitchScenario();
    void SetDecoderExtFunction();
    int LoadDecoderResource();
    DecoderResourceConfigs ResourceConfigs(bool halfModel) const;
    void EndRecognition(Ending ending);
    void UnloadDecoderResource();

    // engine_core_lexicon.cpp
    bool AcceptsLexiconWork() const;
    bool ParseUpdateLexiconScene(const std::string& text);
    LexiconInfo MakeLexiconInfo(std::string updateText) const;
    void AbandonLexiconRequest();
    void FstMakerThreadMain(const Queue& queue);
    void ProcessUpdateLexiconMsg(const std::shared_ptr<LexiconRequest>& request);
    EventInfo HandleLexiconUpdated(const Message& message);
    void UpdateFstRes(bool checkState);
    void HandleLvcsrInitLexicon();
    void ReleaseLexiconBuilder();

    const EngineParts mParts;

    // Guards everything below. The state, and the four pointers that are written with std::atomic_store, are also
    // read without it.
    std::mutex mEngineMutex;
    std::condition_variable mChanged;  // A teardown has ended, a start has loaded graphs, or an update is cancelled.
    EngineState mEngineState;
    bool mTearingDown = false;

    // Held while audio is written and while a run's state bits are cleared, so that no write outlasts its run.
    std::mutex mAudioMutex;

    std::shared_ptr<AsrEngineListener> mListener;
    std::shared_ptr<AsrDecoder> mDecoder;
    std::shared_ptr<Lexicon> mLexicon;
    std::shared_ptr<Run> mRun;  // The latest one.

    Queue mMainQueue;
    Queue mFstMakerQueue;
    std::thread mMainThread;
    std::thread mFstMakerThread;

    std::shared_ptr<LocalAsrEngineParams> mEngineParams;
    std::string mInitParams;
    EngineSetup mSetup;
    HostOptions mOptions;

    RecognitionSlot mSlot;
    bool mNeedLoadResource = true;
    bool mRecognizeCancelled = false;  // From a cancel until the next start.
    uint64_t mLastCancelledRun = 0;

    std::shared_ptr<LexiconRequest> mLexiconRequest;  // Unless it is over or cancelled.
    int mLexiconScene = kSceneNone;
    std::shared_ptr<fst::StdVectorFst> mUpdatedFst;  // The last graph that the builder handed over.

    static thread_local const EngineCore* tMainThreadOf;
    static thread_local bool tInDecoderCallback;
};

}  // namespace DodazOreduz::Speech::Asr
