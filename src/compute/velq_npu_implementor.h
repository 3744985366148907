/*
 * Binds the NPU back end to the VELQ model manager through function pointers instead of direct
 * calls. The pointers start out null, and CreateModelMgr calls through its own without a test, so
 * the library's functions have to be resolved before a manager is made.
 */
#pragma once

#include "compute/model_file.h"
#include "compute/npu_implementor_base.h"
#include "npu/velq_api.h"

namespace DodazOreduz::Speech::Utils {

// The back end on the platform's NPU SDK. It alone can load a model from memory, and so an encrypted one.
class VelqNpuImplementor : public NpuImplementorBase {
public:
    explicit VelqNpuImplementor(const ComputerConfig& config);

    int LoadLibrary() override;

private:
    void LoadLibFunction();

    void* CreateModelMgr() override { return mCreateManager(nullptr); }
    bool LoadModel() override;
    bool LoadModelFromMem();
    ModelFile ReadModelToMem() const;
    ModelFile DecryptModelToMem() const;
    bool CreateBuffer() override;

    void OnMissingModel() override { UnloadNpu(); }
    void OnUnloadFailure() const override;
    void OnWrongInputCount(int given, int expected) const override;

    // Taking the types with decltype ties each pointer to the SDK's declaration without linking to
    // the function: after a change of signature in the header, calls that no longer fit fail to
    // compile.
    decltype(&VELQ_ModelManager_create) mCreateManager = nullptr;
    decltype(&VELQ_ModelManager_loadFromModelDescriptions) mLoadFromDescriptions = nullptr;
    decltype(&VELQ_ModelBuffer_create_from_buffer) mCreateModelBuffer = nullptr;
    decltype(&VELQ_ModelManager_loadFromModelBuffers) mLoadFromBuffers = nullptr;
    decltype(&VELQ_ModelBuffer_destroy) mDestroyModelBuffer = nullptr;
    decltype(&VELQ_ModelManager_getModelTensorInfo) mGetTensorInfo = nullptr;
    decltype(&VELQ_TensorBuffer_create) mCreateTensor = nullptr;
    decltype(&VELQ_ModelManager_releaseModelTensorInfo) mReleaseTensorInfo = nullptr;
};

}  // namespace DodazOreduz::Speech::Utils
