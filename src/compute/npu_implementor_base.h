#pragma once

#include <functional>
#include <vector>

#include "compute/npu_implementor.h"
#include "compute/shared_library.h"

namespace DodazOreduz::Speech::Utils {

// What the two back ends share. Both runtimes have a model manager and tensor buffers, and differ only in how a
// model is loaded and its tensors are described.
class NpuImplementorBase : public INpuImplementor {
public:
    int LoadNpu() override;
    int AcceptInput(const NnetTensors& inputs) override;
    int RunNpu() override;
    int GetOutput(NnetTensors& outputs) override;
    void UnloadNpu() override;
    void UnloadLibrary() override { mLibrary.Close(); }

protected:
    // The log texts in which the back ends differ, and the one step they take in another order.
    struct Wording {
        const char* tag;
        const char* prefix;  // of most lines about the model file and the tensors
        const char* givenSize;
        const char* noOutputTensors;
        const char* noOutputMemory;
        bool tensorBeforeInput;  // An input tensor's memory is asked for before the input's buffer is checked.
    };

    // The entry points that both runtimes have in the same form.
    struct CommonApi {
        void* (*getRawBuffer)(void* tensor);
        int (*getBufferSize)(void* tensor);
        int (*runModel)(void* manager, void* const* inputs, int inputCount, void* const* outputs, int outputCount,
                        int timeoutMs, const char* name);
        void (*destroyTensor)(void* tensor);
        int (*unloadModel)(void* manager);
        void (*destroyManager)(void* manager);
    };

    NpuImplementorBase(const ComputerConfig& config, const Wording& wording);

    // The steps of LoadNpu. CreateBuffer fills both lists of tensors; what it made before a failure is cleaned up.
    virtual void* CreateModelMgr() = 0;
    virtual bool LoadModel() = 0;
    virtual bool CreateBuffer() = 0;

    virtual void OnMissingModel() {}
    virtual void OnUnloadFailure() const {}
    virtual void OnWrongInputCount(int given, int expected) const = 0;

    // Whether the runtime's count of tensors is one that the tensor lists may hold: 1 to kMaxArrayElements.
    static bool IsTensorCount(int32_t count);

    // Appends create(0) ... create(count - 1) to `tensors`, and stops at the first that is null.
    bool CreateTensors(int count, const std::function<void*(int)>& create, const char* kind,
                       std::vector<void*>& tensors) const;

    // Logs a non-zero result of the runtime's load from a path.
    bool CheckLoadResult(int ret) const;

    const ComputerConfig mConfig;
    SharedLibrary mLibrary;
    CommonApi mApi{};
    void* mModelManager = nullptr;  // null unless a model is loaded
    std::vector<void*> mInputTensors;
    std::vector<void*> mOutputTensors;

private:
    int CopyIn(const NnetTensor& input, void* tensor) const;
    void* InputDestination(void* tensor) const;  // Logs if there is none.
    int CopyOut(void* tensor, NnetTensors& outputs) const;

    const Wording mWording;
};

}  // namespace DodazOreduz::Speech::Utils
