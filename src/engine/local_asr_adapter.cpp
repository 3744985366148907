/*
 * Gives a host plain functions over one shared engine. Create makes the handle, WithHandle checks
 * it and runs a call on a copy, and DestroyEngine takes it away. On the way in, a path or a key
 * and value become the JSON text that the engine reads. On the way out, events pass through
 * LocalAsrAdapterListener, which swaps the event code and hands on the rest unchanged.
 */
#include "dodaz_asr/local_asr_adapter.h"

#include <json/value.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "dodaz_asr/local_asr_engine.h"
#include "engine/guarded.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::StringUtil;

constexpr char kLogTag[] = "LocalAsrAdapter";

// Translates the engine's events into host codes.
class LocalAsrAdapterListener : public AsrEngineListener {
public:
    // Stored and loaded atomically, so that the host may replace the listener while another thread
    // delivers an event.
    void SetHostListener(std::shared_ptr<AsrEngineListener> listener) {
        std::atomic_store(&mHostListener, std::move(listener));
    }

    void Notify(int event, int param1, int param2, const std::string& text) override {
        // The local pointer keeps the listener alive until its Notify returns, even if it is
        // replaced meanwhile. Events that come before the host has set a listener are logged and
        // dropped.
        const auto listener = std::atomic_load(&mHostListener);
        if (!listener) {
            ASR_LOGE("listener is invalid");
            return;
        }
        listener->Notify(ToHostCode(event), param1, param2, text);
    }

private:
    static HostCode ToHostCode(int event) {
        switch (event) {
            case kEventInitFinished:
                return kHostInitFinished;
            case kEventResult:
                return kHostResult;
            case kEventEnded:
                return kHostEnded;
            case kEventError:
                return kHostError;
            // Events without a code of their own still reach the host, as kHostOther.
            default:
                ASR_LOGI("need not handle:%{public}d", event);
                return kHostOther;
        }
    }

    std::shared_ptr<AsrEngineListener> mHostListener;
};

}  // namespace

// Copying a handle copies two shared pointers, so a copy refers to the same engine and listener
// and keeps both alive.
struct AsrHandle {
    std::shared_ptr<LocalAsrAdapterListener> mAdapter = std::make_shared<LocalAsrAdapterListener>();
    std::shared_ptr<AsrEngine> mAsrEngine = std::make_shared<LocalAsrEngine>();
};

namespace {

// A plain pointer, so that an engine that the host never destroys is not torn down, calling its listener, at exit.
AsrHandle* gHandle = nullptr;
std::mutex gHandleMutex;  // Never held while the engine is called.

// The caller must hold gHandleMutex. The pointer is compared but not followed, so a handle that
// was already destroyed can be refused without reading its memory.
bool CheckManagerParms(const AsrHandle* handle) {
    if (handle == nullptr || handle != gHandle) {
        ASR_LOGE("manager is invalid");
        return false;
    }
    return true;
}

// Runs `call` on a copy of the handle, which keeps the engine alive whatever other threads or the listener do.
template <typename Call>
int WithHandle(const AsrHandle* handle, Call call) {
    std::unique_lock lock(gHandleMutex);
    if (!CheckManagerParms(handle)) {
        return kAdapterBadHandle;
    }
    // Copied under the lock, because DestroyEngine could otherwise delete the handle between the
    // check and the copy.
    const AsrHandle held = *handle;
    lock.unlock();
    // An exception from `call` is reported as kAdapterBadArgument, the code for a refused
    // argument.
    return GuardedOr<int>("call engine", kAdapterBadArgument, [&] { return call(held); });
}

std::optional<Json::Value> InitParamsFor(const std::string& path) {
    constexpr size_t kShortestPath = 10;
    const std::string graphFolder = Utils::FileUtil::GetRealPath(path);
    if (graphFolder.empty()) {
        ASR_LOGE("res path error");
        return std::nullopt;
    }
    // The length is that of the resolved path, and exactly 10 characters are enough.
    if (graphFolder.size() < kShortestPath) {
        ASR_LOGE("pah len error");
        return std::nullopt;
    }
    const std::string_view fstDir = ResName::kFstDir;
    const size_t fstAt = graphFolder.find(fstDir);
    if (fstAt == std::string::npos) {
        ASR_LOGE("invalid path");
        return std::nullopt;
    }

    Json::Value params;
    params[ParamKey::kLexiconPath] = graphFolder;
    // The first character of kFstDir stays at the end of the resource path: a match at index 12
    // keeps 13 characters. ParseNnet2Paths appends the model name directly to this path.
    params[ParamKey::kResPath] = graphFolder.substr(0, fstAt + 1);
    for (const auto& [name, scene] : {std::pair{"tavix", kSceneCallAnswer}, {"incomingcall", kSceneIncomingCall}}) {
        // The search starts behind kFstDir, so a scene's name in an earlier folder does not count.
        // If both names occur, "tavix" wins because it is tried first.
        if (graphFolder.find(name, fstAt + fstDir.size()) != std::string::npos) {
            params[ParamKey::kScenarioType] = scene;
            return params;
        }
    }
    ASR_LOGE("invalid scenraio");
    return std::nullopt;
}

bool SplitParam(const std::string& param, std::string& key, std::string& value) {
    if (!StringUtil::SplitLineToPair(param, key, value)) {
        ASR_LOGW("invalid params");
        return false;
    }
    return true;
}

// Takes a key and value pair whose key must be kScenarioType. Whether the number is a known scene
// is not checked here.
std::optional<int> SceneOf(const std::string& param) {
    std::string key;
    std::string value;
    if (!SplitParam(param, key, value)) {
        return std::nullopt;
    }
    if (key != ParamKey::kScenarioType) {
        ASR_LOGE("invalid scenario key params");
        return std::nullopt;
    }
    int scene = kSceneNone;
    if (!StringUtil::StringToInt(value, scene)) {
        ASR_LOGE("invalid scenario value params");
        return std::nullopt;
    }
    return scene;
}

// The value keeps its JSON type: StartRecognize passes the scene as a number, SetParameter passes
// its value as a string.
std::string ObjectText(const std::string& key, const Json::Value& value) {
    Json::Value object;
    object[key] = value;
    return object.toStyledString();
}

}  // namespace

// Repeated calls return the same handle until DestroyEngine. The pointer is released into gHandle
// last, so an exception while building leaves gHandle null, and null is returned.
AsrHandle* Create() {
    const std::lock_guard lock(gHandleMutex);
    if (gHandle == nullptr) {
        Guarded(__func__, [] {
            auto handle = std::make_unique<AsrHandle>();
            handle->mAsrEngine->SetListener(handle->mAdapter);
            gHandle = handle.release();
        });
    }
    return gHandle;
}

int SetListener(AsrHandle* handle, std::shared_ptr<AsrEngineListener> listener) {
    return WithHandle(handle, [&](const AsrHandle& held) {
        // A null listener is refused and the earlier one stays in place.
        if (!listener) {
            return kAdapterBadArgument;
        }
        held.mAdapter->SetHostListener(std::move(listener));
        return kAdapterOk;
    });
}

int InitEngine(AsrHandle* handle, const std::string& path) {
    return WithHandle(handle, [&](const AsrHandle& held) {
        const auto params = InitParamsFor(path);
        return params ? held.mAsrEngine->InitEngine(params->toStyledString()) : kAdapterBadArgument;
    });
}

int StartRecognize(AsrHandle* handle, const std::string& param) {
    return WithHandle(handle, [&](const AsrHandle& held) {
        const auto scene = SceneOf(param);
        if (!scene) {
            return kAdapterBadArgument;
        }
        // The engine's call returns nothing, so kAdapterOk means that the request was handed over,
        // not that recognition has begun.
        held.mAsrEngine->StartRecognize(ObjectText(ParamKey::kScenarioType, *scene));
        return kAdapterOk;
    });
}

int WriteAudio(AsrHandle* handle, unsigned char* data, int length, int offset, int count) {
    return WithHandle(handle, [&](const AsrHandle& held) {
        held.mAsrEngine->WriteAudio(data, length, offset, count);
        return kAdapterOk;
    });
}

int SetParameter(AsrHandle* handle, const std::string& param) {
    return WithHandle(handle, [&](const AsrHandle& held) {
        std::string key;
        std::string value;
        if (!SplitParam(param, key, value)) {
            return kAdapterBadArgument;
        }
        held.mAsrEngine->SetParameter(ObjectText(key, value));
        return kAdapterOk;
    });
}

int StopRecognize(AsrHandle* handle) {
    return WithHandle(handle, [](const AsrHandle& held) {
        held.mAsrEngine->StopRecognize();
        return kAdapterOk;
    });
}

int CancelRecognize(AsrHandle* handle) {
    return WithHandle(handle, [](const AsrHandle& held) {
        held.mAsrEngine->CancelRecognize();
        return kAdapterOk;
    });
}

int DestroyEngine(AsrHandle* handle) {
    std::unique_lock lock(gHandleMutex);
    if (CheckManagerParms(handle)) {
        // Clearing gHandle first makes other calls fail the check during teardown and lets Create
        // build a new engine. The lock is released before the engine is torn down, so a listener
        // that calls back in does not deadlock. A call still running on its own copy keeps the
        // engine object alive after `owned` is gone.
        const std::unique_ptr<AsrHandle> owned(std::exchange(gHandle, nullptr));
        lock.unlock();
        owned->mAsrEngine->DestroyEngine();
    }
    // An invalid handle is logged, yet the result is the same.
    return kAdapterOk;
}

}  // namespace DodazOreduz::Speech::Asr
