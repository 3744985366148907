#include "compute/npu_nnet_computer.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "compute/npu_implementor_factory.h"
#include "utils/auto_timer.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "NpuNnetComputer";

constexpr int64_t kMicrosPerMilli = 1000;

bool IsServiceReset(int runtimeCode) {
    return runtimeCode == -19 || runtimeCode == -20;
}

}  // namespace

NpuNnetComputer::NpuNnetComputer(uint32_t id, std::shared_ptr<NpuNetComputerListener> listener)
    : MsgHandleThread("NpuThread_" + std::to_string(id)), mInstanceId(id), mListener(std::move(listener)) {}

// Only an executor outside the pool can get here without having ended.
NpuNnetComputer::~NpuNnetComputer() {
    NpuNnetComputer::UnInit();
    Join();
}

int NpuNnetComputer::Init(const ComputerConfig& config) {
    {
        const std::lock_guard lock(mStateMutex);
        if (mEnded || mImplementor) {
            ASR_LOGE("Npu has inited");
            return kNnetFailure;
        }
        if (SetUp(config)) {
            mNpuState = State::kLibraryLoaded;
            return kNnetSuccess;
        }
    }
    UnInit();
    return kNnetFailure;
}

bool NpuNnetComputer::SetUp(const ComputerConfig& config) {
    mConfig = config;
    mImplementor = NpuImplementorFactory::CreateNpuImplementor(config);
    if (!mImplementor) {
        ASR_LOGE("Npu init failed for implementor");
        return false;
    }
    if (mImplementor->LoadLibrary() != kNnetSuccess) {
        ASR_LOGE("Npu init failed");
        return false;
    }
    if (!config.load_async_ && !config.compute_async_) {
        return true;
    }
    Start();
    return IsStarted();
}

void NpuNnetComputer::UnInit() {
    {
        const std::lock_guard lock(mStateMutex);
        if (std::exchange(mEnded, true)) {
            return;
        }
        mNpuState = State::kNotInited;
    }
    {
        const std::lock_guard lock(mCallbackMutex);
        mConfig.result_callback_ = nullptr;
    }
    if (IsStarted()) {
        SendMsg(Message(kQuit));
    } else {
        Release();
    }
}

// No member may be touched after this: the listener may drop the last reference to the executor.
void NpuNnetComputer::Release() {
    if (mImplementor) {
        mImplementor->UnloadNpu();
        mImplementor->UnloadLibrary();
        mImplementor.reset();
    }
    if (const auto listener = mListener) {
        listener->ReleaseInst(mInstanceId);
    }
}

int NpuNnetComputer::LoadModel(int loadTimeoutMs) {
    const std::lock_guard lock(mStateMutex);
    if (!CheckLibrary()) {
        return kNnetFailure;
    }
    const int ret = LoadNpuProc(loadTimeoutMs);
    if (ret == kNnetSuccess) {
        mNpuState = State::kModelLoaded;
    }
    return ret;
}

int NpuNnetComputer::Compute(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs, int loadTimeoutMs) {
    const std::lock_guard lock(mStateMutex);
    if (!CheckLibrary()) {
        return kNnetFailure;
    }
    if (const int ret = LoadNpuProc(loadTimeoutMs)) {
        ASR_LOGE("npu load failed, retErr:%{public}d", ret);
        return ret;
    }
    if (IsBusy()) {
        ASR_LOGE("Npu is blocking");
        return kNnetTimeout;
    }

    const int ret = RunModel(inputs, outputs, runTimeoutMs);
    if (ret == kNnetSuccess || ret == kNnetTimeout) {
        mNpuState = State::kModelLoaded;
    } else if (ret == kNnetServiceReset) {
        ReloadLibrary();
    } else {
        mImplementor->UnloadNpu();
        mNpuState = State::kLibraryLoaded;
    }
    return ret;
}

void NpuNnetComputer::UnloadModel() {
    const std::lock_guard lock(mStateMutex);
    if (!CheckLibrary()) {
        return;
    }
    if (mNpuState != State::kModelLoaded) {
        ASR_LOGW("Npu model is not loaded");
    } else if (IsBusy()) {
        ASR_LOGW("Npu is blocking");
    } else {
        mImplementor->UnloadNpu();
        mNpuState = State::kLibraryLoaded;
    }
}

bool NpuNnetComputer::CheckLibrary() const {
    if (mNpuState == State::kNotInited) {
        ASR_LOGE("Npu library is not loaded");
        return false;
    }
    return true;
}

bool NpuNnetComputer::IsBusy() {
    const std::lock_guard lock(mAsyncMutex);
    return mBusy;
}

int NpuNnetComputer::LoadNpuProc(int loadTimeoutMs) {
    if (mNpuState == State::kModelLoaded) {
        return kNnetSuccess;
    }
    return mConfig.load_async_ ? NpuAsynProc(kLoad, loadTimeoutMs) : mImplementor->LoadNpu();
}

int NpuNnetComputer::RunModel(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs) {
    if (const int ret = mImplementor->AcceptInput(inputs)) {
        return ret;
    }
    if (const int ret = mConfig.compute_async_ ? NpuAsynProc(kRun, runTimeoutMs) : NpuRunSync(runTimeoutMs)) {
        return ret;
    }
    return mImplementor->GetOutput(outputs);
}

int NpuNnetComputer::NpuAsynProc(Command command, int timeoutMs) {
    std::unique_lock lock(mAsyncMutex);
    if (mBusy) {
        ASR_LOGE("Npu is blocking");
        return kNnetTimeout;
    }
    if (!SendMsg(Message(command, timeoutMs, 0, {}))) {
        return kNnetFailure;
    }
    mBusy = true;
    const bool done = mAsyncDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !mBusy; });
    if (!done || mAsyncResult == kNnetTimeout) {
        ASR_LOGE("Npu is runing timeout, msgId:%{public}u", static_cast<unsigned>(command));
        return kNnetTimeout;
    }
    if (mAsyncResult != kNnetSuccess) {
        ASR_LOGE("Npu process failed, msgId:%{public}u", static_cast<unsigned>(command));
    }
    return mAsyncResult;
}

bool NpuNnetComputer::HandleMsg(Message& message) {
    if (message.mId == kQuit) {
        Release();
        return true;
    }
    if (message.mId != kLoad && message.mId != kRun) {
        ASR_LOGW("Invalid msg %{public}u", message.mId);
        return false;
    }
    const int timeoutMs = message.mArg1;
    int ret = kNnetFailure;
    try {
        ret = message.mId == kLoad ? NpuLoadSync(timeoutMs) : NpuRunSync(timeoutMs);
    } catch (const std::exception& e) {
        // Nobody above this thread could catch it.
        ASR_LOGE("Npu process error, e: %{public}s", e.what());
    }

    const std::lock_guard lock(mAsyncMutex);
    mAsyncResult = ret;
    mBusy = false;
    mAsyncDone.notify_one();
    return false;
}

int NpuNnetComputer::NpuLoadSync(int timeoutMs) {
    AutoTimer timer;
    const int ret = mNpuState == State::kLibraryLoaded ? mImplementor->LoadNpu() : kNnetSuccess;
    return PostProcess(timer.TimeElapseUs(), ret, timeoutMs);
}

int NpuNnetComputer::NpuRunSync(int timeoutMs) {
    AutoTimer timer;
    const int ret = mImplementor->RunNpu();
    return PostProcess(timer.TimeElapseUs(), ret, timeoutMs);
}

// A late result is a time-out whatever it says.
int NpuNnetComputer::PostProcess(int64_t elapsedUs, int ret, int timeoutMs) {
    if (elapsedUs > timeoutMs * kMicrosPerMilli) {
        const auto elapsedMs = static_cast<int32_t>(elapsedUs / kMicrosPerMilli);
        ASR_LOGE("Npu run sync end, trigger timeout: %{public}d ms, timeoutMs:%{public}d", elapsedMs, timeoutMs);
        Report({elapsedMs, ret, kNnetTimeout});
        return kNnetTimeout;
    }
    Report({0, ret, ret == 0 ? kNnetSuccess : kNnetFailure});
    if (ret == 0) {
        return kNnetSuccess;
    }
    if (IsServiceReset(ret)) {
        ASR_LOGW("npu service reset, need reinit, ret: %{public}d", ret);
        return kNnetServiceReset;
    }
    ASR_LOGE("npu run failed, ret: %{public}d", ret);
    return kNnetFailure;
}

void NpuNnetComputer::Report(const NnetComputeRstInfo& info) {
    const std::lock_guard lock(mCallbackMutex);
    if (mConfig.result_callback_) {
        mConfig.result_callback_(info);
    }
}

void NpuNnetComputer::ReloadLibrary() {
    mImplementor->UnloadNpu();
    mImplementor->UnloadLibrary();
    if (mImplementor->LoadLibrary() == kNnetSuccess) {
        mNpuState = State::kLibraryLoaded;
    } else {
        ASR_LOGE("Npu init failed");
        mNpuState = State::kNotInited;
    }
}

}  // namespace DodazOreduz::Speech::Utils
