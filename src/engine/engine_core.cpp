#include "engine/engine_core.h"

#include <system_error>
#include <utility>

#include "engine/json_object.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {

thread_local const EngineCore* EngineCore::tMainThreadOf = nullptr;
thread_local bool EngineCore::tInDecoderCallback = false;

EngineCore::EngineCore(EngineParts parts) : mParts(std::move(parts)) {}

EngineCore::~EngineCore() {
    // The listener has deleted the engine, and this is the last thing that the main thread does.
    if (mMainThread.joinable()) {
        mMainThread.detach();
    }
}

void EngineCore::SetListener(std::shared_ptr<AsrEngineListener> listener) {
    std::atomic_store(&mListener, std::move(listener));
}

void EngineCore::SetParameter(const std::string& params) {
    const auto lock = Lock();
    RunParamsReader(mSetup, mOptions, mEngineParams.get(), mDecoder.get()).ParseSetupParams(params);
}

std::string EngineCore::GetParameter(const std::string& params) {
    const auto lock = Lock();
    const auto json = ParseJsonObject(params);
    if (!json) {
        ASR_LOGW("GetParameter, use default params");
        return "";
    }
    const auto modelPath = Member<std::string>(*json, ParamKey::kAcousticsModel);
    if (!modelPath) {
        ASR_LOGE("mdlPath is null");
        return "";
    }
    std::string version;
    if (!Utils::VersionControl().GetModelVersion(*modelPath, version)) {
        ASR_LOGE("get mdlVer fail");
    }
    return version;
}

std::unique_lock<std::mutex> EngineCore::Lock() {
    // Whoever holds the mutex may be joining this very thread.
    if (tInDecoderCallback) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "called from SetAcceleration");
    }
    return std::unique_lock(mEngineMutex);
}

bool EngineCore::IsOnMainThread() const {
    return tMainThreadOf == this;
}

// Fails only without a queue or without memory: the engine's own messages are taken by a full queue too.
bool EngineCore::Post(const Queue& queue, int id, int code, std::shared_ptr<void> payload) {
    auto message = queue ? MakeSharedNoThrow<Message>(id, code, 0, "") : nullptr;
    if (!message) {
        return false;
    }
    message->mPayload1 = std::move(payload);
    return queue->ForceSendMsg(std::move(message));
}

}  // namespace DodazOreduz::Speech::Asr
