#include "compute/npu_implementor_base.h"

#include <cstring>

#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/scope_guard.h"

namespace DodazOreduz::Speech::Utils {
namespace {

// What the runtime is told; the executor keeps time by itself.
constexpr int kRuntimeTimeoutMs = 1000;

}  // namespace

NpuImplementorBase::NpuImplementorBase(const ComputerConfig& config, const Wording& wording)
    : mConfig(config), mLibrary(wording.tag), mWording(wording) {}

int NpuImplementorBase::LoadNpu() {
    if (FileUtil::IsDir(mConfig.model_path_.c_str()) != FileUtil::kRegularFile) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}sNpu nnet model file is not existed", mWording.prefix);
        OnMissingModel();
        return kNnetFailure;
    }
    if (mModelManager != nullptr) {
        ASR_LOG(kZemtaInfo, mWording.tag, "npu modelmanager has created");
        return kNnetSuccess;
    }
    // A manager that an exception left behind would pass for a loaded model.
    ScopeGuard unload([this] { UnloadNpu(); });
    mModelManager = CreateModelMgr();
    if (mModelManager == nullptr) {
        ASR_LOG(kZemtaError, mWording.tag, "npu modelmanager create fail");
        return kNnetFailure;
    }
    if (!LoadModel() || !CreateBuffer()) {
        return kNnetFailure;
    }
    unload.Dismiss();
    ASR_LOG(kZemtaInfo, mWording.tag, "Create buffer sucessfully");
    return kNnetSuccess;
}

bool NpuImplementorBase::CheckLoadResult(int ret) const {
    if (ret != 0) {
        ASR_LOG(kZemtaError, mWording.tag, "npu load model failed, ret: %{public}d", ret);
    }
    return ret == 0;
}

bool NpuImplementorBase::IsTensorCount(int32_t count) {
    return count >= 1 && count <= kMaxArrayElements;
}

bool NpuImplementorBase::CreateTensors(int count, const std::function<void*(int)>& create, const char* kind,
                                       std::vector<void*>& tensors) const {
    for (int i = 0; i < count; ++i) {
        void* tensor = create(i);
        if (tensor == nullptr) {
            ASR_LOG(kZemtaError, mWording.tag, "%{public}screate %{public}s tensor %{public}d failed", mWording.prefix,
                    kind, i);
            return false;
        }
        tensors.push_back(tensor);
    }
    return true;
}

int NpuImplementorBase::AcceptInput(const NnetTensors& inputs) {
    if (mInputTensors.empty()) {
        return kNnetFailure;
    }
    if (inputs.size() != mInputTensors.size()) {
        OnWrongInputCount(static_cast<int>(inputs.size()), static_cast<int>(mInputTensors.size()));
        return kNnetFailure;
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (const int ret = CopyIn(inputs[i], mInputTensors[i])) {
            return ret;
        }
    }
    return kNnetSuccess;
}

int NpuImplementorBase::CopyIn(const NnetTensor& input, void* tensor) const {
    void* destination = mWording.tensorBeforeInput ? InputDestination(tensor) : nullptr;
    if (mWording.tensorBeforeInput && destination == nullptr) {
        return kNnetFailure;
    }
    if (!input.first) {
        ASR_LOG(kZemtaError, mWording.tag, "Input buffer[0] is null");
        return kNnetNullInput;
    }
    if (destination == nullptr && (destination = InputDestination(tensor)) == nullptr) {
        return kNnetFailure;
    }
    const int size = mApi.getBufferSize(tensor);
    if (int64_t{size} != input.second) {
        ASR_LOG(kZemtaError, mWording.tag,
                "%{public}scheck input tensor buffer failed, tensor size: %{public}d, %{public}s: %{public}d",
                mWording.prefix, size, mWording.givenSize, static_cast<int>(input.second));
        return kNnetFailure;
    }
    std::memcpy(destination, input.first.get(), input.second);
    return kNnetSuccess;
}

void* NpuImplementorBase::InputDestination(void* tensor) const {
    void* destination = mApi.getRawBuffer(tensor);
    if (destination == nullptr) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}sget input buffer failed", mWording.prefix);
    }
    return destination;
}

int NpuImplementorBase::RunNpu() {
    return mApi.runModel(mModelManager, mInputTensors.data(), static_cast<int>(mInputTensors.size()),
                         mOutputTensors.data(), static_cast<int>(mOutputTensors.size()), kRuntimeTimeoutMs,
                         mConfig.model_name_.c_str());
}

int NpuImplementorBase::GetOutput(NnetTensors& outputs) {
    if (mOutputTensors.empty()) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}s", mWording.noOutputTensors);
        return kNnetFailure;
    }
    for (void* tensor : mOutputTensors) {
        if (const int ret = CopyOut(tensor, outputs)) {
            return ret;
        }
    }
    return kNnetSuccess;
}

int NpuImplementorBase::CopyOut(void* tensor, NnetTensors& outputs) const {
    const void* source = mApi.getRawBuffer(tensor);
    if (source == nullptr) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}sget output buffer failed", mWording.prefix);
        return kNnetFailure;
    }
    const int size = mApi.getBufferSize(tensor);
    if (size < 1) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}scheck output tensor buffer failed, tensor size: %{public}d",
                mWording.prefix, size);
        return kNnetFailure;
    }
    const auto copy = MakeSharedArrayNoThrow<unsigned char>(size);
    if (!copy) {
        ASR_LOG(kZemtaError, mWording.tag, "%{public}s", mWording.noOutputMemory);
        return kNnetFailure;
    }
    std::memcpy(copy.get(), source, size);
    outputs.emplace_back(copy, size);
    return kNnetSuccess;
}

void NpuImplementorBase::UnloadNpu() {
    if (mModelManager == nullptr) {
        ASR_LOG(kZemtaWarning, mWording.tag, "Npu model is not created");
        return;
    }
    for (std::vector<void*>* tensors : {&mInputTensors, &mOutputTensors}) {
        for (void* tensor : *tensors) {
            mApi.destroyTensor(tensor);
        }
        tensors->clear();
    }
    if (mApi.unloadModel(mModelManager) != 0) {
        OnUnloadFailure();
    }
    mApi.destroyManager(mModelManager);
    mModelManager = nullptr;
}

}  // namespace DodazOreduz::Speech::Utils
