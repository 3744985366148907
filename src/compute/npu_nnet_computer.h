#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "compute/nnet_computer.h"
#include "compute/npu_implementor.h"
#include "utils/msg_handle_thread.h"

namespace DodazOreduz::Speech::Utils {

// Told, exactly once, that an executor no longer needs its id.
class NpuNetComputerListener {
public:
    virtual ~NpuNetComputerListener() = default;

    // May come on the executor's own thread, which then must be joined before the executor is dropped.
    virtual void ReleaseInst(uint32_t id) = 0;
};

// Runs a network on the NPU through one of the back ends.
//
// A run that takes longer than its time-out gives kNnetTimeout and no outputs. With the asynchronous flags, loads
// and runs happen on the executor's own thread and the caller waits no longer than the time-out; until that
// operation ends, every other one is refused with kNnetTimeout. Calls from several threads are serialised.
class NpuNnetComputer : public INnetComputer, public MsgHandleThread {
public:
    NpuNnetComputer(uint32_t id, std::shared_ptr<NpuNetComputerListener> listener);
    ~NpuNnetComputer() override;

    // A failure gives the id back. An executor cannot be initialised again, not even after UnInit.
    int Init(const ComputerConfig& config) override;
    int LoadModel(int loadTimeoutMs) override;
    int Compute(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs, int loadTimeoutMs) override;
    void UnloadModel() override;

    // Does not wait: an executor with a thread unloads and gives its id back once its last operation has ended.
    void UnInit() override;

    uint32_t InstanceId() const { return mInstanceId; }

private:
    enum class State { kNotInited, kLibraryLoaded, kModelLoaded };
    enum Command : uint32_t { kLoad = 1, kRun = 2, kQuit = 3 };

    bool HandleMsg(Message& message) override;

    bool SetUp(const ComputerConfig& config);
    bool CheckLibrary() const;
    bool IsBusy();
    int LoadNpuProc(int loadTimeoutMs);
    int RunModel(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs);
    int NpuAsynProc(Command command, int timeoutMs);
    int NpuLoadSync(int timeoutMs);
    int NpuRunSync(int timeoutMs);
    int PostProcess(int64_t elapsedUs, int ret, int timeoutMs);
    void Report(const NnetComputeRstInfo& info);
    void ReloadLibrary();
    void Release();

    const uint32_t mInstanceId;
    const std::shared_ptr<NpuNetComputerListener> mListener;

    // Held by the public calls throughout; the executor's thread never takes it.
    std::mutex mStateMutex;
    std::atomic<State> mNpuState = State::kNotInited;
    bool mEnded = false;  // by UnInit or a failed Init
    ComputerConfig mConfig;
    std::shared_ptr<INpuImplementor> mImplementor;  // the thread's alone while mBusy, and after kQuit was sent

    // The thread stores its result and stops being busy in one step.
    std::mutex mAsyncMutex;
    std::condition_variable mAsyncDone;
    bool mBusy = false;
    int mAsyncResult = kNnetSuccess;

    std::mutex mCallbackMutex;  // guards mConfig.result_callback_
};

}  // namespace DodazOreduz::Speech::Utils
