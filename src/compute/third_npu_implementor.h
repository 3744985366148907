#pragma once

#include "compute/npu_implementor_base.h"
#include "npu/vocnet_api.h"

namespace DodazOreduz::Speech::Utils {

// The back end on the second runtime, the library at the configuration's library_path_.
// The runtime opens the model file itself, so init_type_ and the decryption settings have no effect.
class ThirdNpuImplementor : public NpuImplementorBase {
public:
    explicit ThirdNpuImplementor(const ComputerConfig& config);

    int LoadLibrary() override;
    // Also forgets the entry points, which were the closed library's.
    void UnloadLibrary() override;

private:
    void LoadLibFunction();

    void* CreateModelMgr() override { return mCreateManager(); }
    bool LoadModel() override;
    bool CreateBuffer() override;

    void OnWrongInputCount(int given, int expected) const override;

    decltype(&::CreateModelManager) mCreateManager = nullptr;
    decltype(&::LoadModelFromModelDescriptions) mLoadFromDescriptions = nullptr;
    decltype(&::GetModelTensorInfo) mGetTensorInfo = nullptr;
    decltype(&::CreateTensorBuffer) mCreateTensor = nullptr;
    decltype(&::ReleaseModelTensorInfo) mReleaseTensorInfo = nullptr;
};

}  // namespace DodazOreduz::Speech::Utils
