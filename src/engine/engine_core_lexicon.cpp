// Lexicon updates and the graph-maker thread.

#include <fst/vector-fst.h>
#include <sys/prctl.h>

#include <chrono>
#include <utility>
#include <vector>

#include "engine/engine_core.h"
#include "engine/guarded.h"
#include "engine/json_object.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/memory_optimizer.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::FileUtil;

// Accepts lexicon updates and brings the graphs built from them into the decoder. An asynchronous
// update puts two messages on the graph-maker thread's queue: the first builds without holding the
// mutex and posts the outcome to the main thread, the second fetches the graph and loads it. The
// shared pointer in mLexiconRequest identifies the request in force, so cancelling means clearing
// it, and whatever the old request still has queued is recognised by comparing pointers.
// Synchronous updates build on the caller's thread with the mutex held throughout.
constexpr char kLogTag[] = "LocalAsrEngine";

// The longest that an update waits for a pending start; after that it is reported as failed.
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr uint64_t kMaxHotwordBytes = 1024 * 1024;

// Checks the scene named in the update's own parameters, not the one the engine was set up with.
bool CheckSceneForLexicon(int scene) {
    for (const int supported : {2, 5, 301, 302, 303, 309}) {
        if (scene == supported) {
            return true;
        }
    }
    ASR_LOGE("not support online Lexcion secenario: %{public}d", scene);
    return false;
}

// A file that cannot be read gives empty text, which the caller takes as nothing to restore.
std::string ParseLvcsrHotword(const std::string& path) {
    return FileUtil::ReadFile(path, kMaxHotwordBytes).value_or("");
}

}  // namespace

void EngineCore::UpdateLexicon(std::string params) {
    const auto lock = Lock();
    if (!AcceptsLexiconWork()) {
        return;
    }
    if (!ParseUpdateLexiconScene(params)) {
        ASR_LOGE("parse init params fail");
        // Posted rather than reported from here, so the listener hears of it on the main thread
        // and after the events already queued. It carries no run, so it is hidden while a cancel
        // is in force.
        Post(mMainQueue, kAsrEventError, kErrorBadParams);
        return;
    }
    const auto request = std::make_shared<LexiconRequest>();
    request->info = MakeLexiconInfo(std::move(params));
    request->info.mLexiconPath = mSetup.mOnlineLexiconResPath;
    // The graph-maker thread may receive the message at once, but must take the mutex before it
    // looks at mLexiconRequest, so it cannot miss the assignment below. If posting fails, neither
    // request nor state changes.
    if (Post(mFstMakerQueue, kMsgUpdateLexicon, 0, request)) {
        // Queued behind the build, so that the graph is fetched after it has been made.
        Post(mFstMakerQueue, kMsgUpdateFstRes);
        mLexiconRequest = request;
        // While kLexiconUpdating is set, AcceptsLexiconWork turns further lexicon calls away.
        mEngineState.Change(EngineState::kInitialized | EngineState::kLexiconUpdated, EngineState::kLexiconUpdating);
    }
}

void EngineCore::CancelUpdateLexicon() {
    ASR_LOGI("CancelUpdateLexicon, %{public}p", this);
    const auto lock = Lock();
    AbandonLexiconRequest();
}

// Gives -1 when the engine is not ready, is being torn down or has an asynchronous update under
// way; otherwise the builder's own answer.
int EngineCore::CheckPhraseValid(LexiconInfo& info) {
    const auto lock = Lock();
    return AcceptsLexiconWork() ? mLexicon->CheckPhrase(info) : -1;
}

// Builds under the mutex, so other calls that need it wait until the build is over.
bool EngineCore::UpdateLexiconSync(LexiconInfo& info) {
    const auto lock = Lock();
    return AcceptsLexiconWork() && mLexicon->Update(info) == kSuccess;
}

// Must not take the mutex: UpdateLexiconSync holds it during the very build that is to be
// cancelled, and the call would come too late.
void EngineCore::CancelUpdateLexiconSync() {
    ASR_LOGI("CancelUpdateLexiconSync, %{public}p", this);
    if (const auto lexicon = std::atomic_load(&mLexicon)) {
        lexicon->Cancel();
    }
}

// Expects the mutex to be held. mTearingDown is tested as well as the state, because teardown lets
// go of the mutex while it joins the threads, before the state becomes kEnd.
bool EngineCore::AcceptsLexiconWork() const {
    if (!mEngineState.IsReady() || mEngineState.HasAny(EngineState::kLexiconUpdating) || mTearingDown) {
        ASR_LOGW("state(%{public}u) error", mEngineState.Bits());
        return false;
    }
    return true;
}

// Leaves the scene in mLexiconScene, where MakeLexiconInfo picks it up, so it has to run first.
bool EngineCore::ParseUpdateLexiconScene(const std::string& text) {
    const auto json = ParseJsonObject(text);
    if (!json) {
        ASR_LOGE("ParseUpdateLexiconScene, json string invalid ");
        return false;
    }
    if (!ReadMember(*json, ParamKey::kScenarioType, mLexiconScene)) {
        ASR_LOGE("ParseUpdateLexiconScene, scenario type is null");
        return false;
    }
    ASR_LOGI("update scene:%{public}d", mLexiconScene);
    return CheckSceneForLexicon(mLexiconScene);
}

LexiconInfo EngineCore::MakeLexiconInfo(std::string updateText) const {
    LexiconInfo info;
    info.mResPath = mSetup.mResPath;
    info.mUpdateText = std::move(updateText);
    info.mScene = mLexiconScene;
    info.mLongHotwordsThres = mEngineParams->long_hotwords_thres_;
    info.mSupportLongVoice = mEngineParams->support_long_voice;
    return info;
}

// The messages of a request that is no longer the engine's are ignored.
void EngineCore::AbandonLexiconRequest() {
    // Without a request in force this does nothing, so repeated cancels have no further effect.
    if (std::exchange(mLexiconRequest, nullptr)) {
        mEngineState.Change(EngineState::kLexiconUpdating, EngineState::kLexiconUpdated);
        mLexicon->Cancel();
        // Wakes a request that is still waiting for a start; it finds itself abandoned and returns
        // without posting an outcome.
        mChanged.notify_all();
    }
}

void EngineCore::FstMakerThreadMain(const Queue& queue) {
    prctl(PR_SET_NAME, "fstMakerThread");
    for (auto message = queue->ReceiveMsg(); message->mId != kAsrEventQuit; message = queue->ReceiveMsg()) {
        if (message->mId == kMsgUpdateLexicon) {
            ProcessUpdateLexiconMsg(std::static_pointer_cast<LexiconRequest>(message->mPayload1));
        } else if (message->mId == kMsgUpdateFstRes) {
            Guarded("update fst resource", [this] {
                const auto lock = Lock();
                UpdateFstRes(true);
            });
            Utils::MemoryOptimizer::ForcePurgeThreadCache();
        }
    }
}

void EngineCore::ProcessUpdateLexiconMsg(const std::shared_ptr<LexiconRequest>& request) {
    auto lock = Lock();
    // Compares identity, not content: a new request with the same text is still another request.
    const auto abandoned = [&] { return request != mLexiconRequest; };
    // A start that is being handled when the request comes up is waited for. Only a large-vocabulary one lets the
    // request go on.
    const std::shared_ptr<Run> pendingStart = mEngineState.HasAny(EngineState::kStarting) ? mRun : nullptr;
    // The wait gives up the mutex, which the start needs to be carried out. With no start pending
    // the condition holds at once. Otherwise it ends when the request is cancelled, when the start
    // has loaded its graphs, or after 5 seconds with inTime false.
    const bool inTime = mChanged.wait_for(lock, kStartWait,
                                          [&] { return abandoned() || !pendingStart || pendingStart->graphsUpdated; });
    if (abandoned()) {
        return;
    }
    // Taken while the mutex is held, as the members may change once it is released. The local
    // shares keep builder and queue alive through the build.
    const auto lexicon = mLexicon;
    const Queue mainQueue = mMainQueue;
    lock.unlock();

    // Stays in place when the wait timed out or the update threw, so both are reported as a
    // failure.
    int code = kErrorGeneral;
    if (inTime) {
        Guarded("update lexicon", [&] { code = lexicon->Update(request->info); });
    } else {
        ASR_LOGE("wait start load updatedfst timeout");
    }
    // Sent even if the request was cancelled during the build; HandleLexiconUpdated then drops it.
    Post(mainQueue, kMsgLexiconUpdated, code, request);
}

EngineCore::EventInfo EngineCore::HandleLexiconUpdated(const Message& message) {
    if (message.mPayload1 != mLexiconRequest) {
        return {};
    }
    mLexiconRequest.reset();
    mEngineState.Change(EngineState::kLexiconUpdating, EngineState::kLexiconUpdated);
    // A failed build takes the same way: the state moves on to kLexiconUpdated, and the code tells
    // the host the outcome.
    return {kEventLexiconUpdated, message.mArg1, message.mArg2};
}

// Expects the mutex to be held. The graph-maker thread passes true, to leave the decoder alone
// during a run; a start passes false, because its own kStarting bit would otherwise stop it here.
void EngineCore::UpdateFstRes(bool checkState) {
    ASR_LOGI("load updated resource enter");
    if (!mLexicon) {
        ASR_LOGI("lexicon builder is null");
        return;
    }
    fst::StdVectorFst* built = nullptr;
    // The builder hands over a raw pointer, which mUpdatedFst then owns. Null means there is
    // nothing new, and the graph from before is kept.
    mLexicon->GetUpdatedFst(built);
    if (built != nullptr) {
        mUpdatedFst.reset(built);
    }
    if (!mDecoder || (checkState && mEngineState.HasAny(EngineState::kStarting | EngineState::kRecognizing))) {
        return;
    }
    std::vector<std::pair<void*, void*>> graphs;
    if (mUpdatedFst) {
        graphs.emplace_back(mUpdatedFst.get(), nullptr);
    }
    // Without a new graph the folder must stay, or the next start would look for its graph set in the data folder.
    if (mDecoder->LoadUpdateRes(mSetup.mPackageName, graphs) && mUpdatedFst) {
        // ResourceConfigs and UpdateLexicon pass this path on, so later loads and updates use the
        // package folder.
        mSetup.mOnlineLexiconResPath = mSetup.mDataPath + mSetup.mPackageName;
        ASR_LOGI("load updated resource succ");
    }
}

// Brings back the graphs, or else the words, that the last update left in the package folder.
void EngineCore::HandleLvcsrInitLexicon() {
    const std::string folder = mSetup.PackageFolder();
    const auto holds = [&folder](const char* name) { return FileUtil::FileExist((folder + name).c_str()); };
    if (holds(ResName::kLvcsrGraph) || holds(ResName::kLvcsrSiteGraph)) {
        mLexicon->MakeReplaceFst();
        // Only posted, because initialisation holds the mutex that loading needs; the graph
        // reaches the decoder after it has finished.
        Post(mFstMakerQueue, kMsgUpdateFstRes);
        return;
    }
    // The parameters are loaded before MakeLexiconInfo, which reads its hotword settings from
    // them.
    if (!holds(ResName::kOldLexicon) || !mEngineParams->LoadParams(mSetup.mScene, mSetup.mResPath, false)) {
        return;
    }
    LexiconInfo info = MakeLexiconInfo(ParseLvcsrHotword(folder + ResName::kOldLexicon));
    if (!info.mUpdateText.empty()) {
        mLexicon->Update(info);
        Post(mFstMakerQueue, kMsgUpdateFstRes);
    }
}

void EngineCore::ReleaseLexiconBuilder() {
    // An atomic exchange, as CancelUpdateLexiconSync reads the pointer without the mutex and must
    // find either the builder or null.
    const auto lexicon = std::atomic_exchange(&mLexicon, {});
    // Relies on the scene still being set, so teardown may clear it only after this.
    if (lexicon && IsLargeVocabularyScene(mSetup.mScene)) {
        lexicon->Release();
    }
    mUpdatedFst.reset();
}

}  // namespace DodazOreduz::Speech::Asr
