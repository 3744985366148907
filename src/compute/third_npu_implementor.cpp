#include "compute/third_npu_implementor.h"

#include <utility>

#include "utils/file_util.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "ThirdNpuImplementor";

bool CheckDescriptors(const void* const* descriptors, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (descriptors[i] == nullptr) {
            ASR_LOGE("%{public}s(%{public}d) is nullptr", name, i);
            return false;
        }
    }
    return true;
}

bool CheckModelTensorInfo(const ModelTensorInfo& info) {
    if (info.inputCount < 1 || info.outputCount < 1) {
        ASR_LOGE("input cnt(%{public}d) or output cnt(%{public}d) is invalid", info.inputCount, info.outputCount);
        return false;
    }
    if (info.inputDescs == nullptr || info.outputDescs == nullptr) {
        ASR_LOGE("input_descs or output_descs is nullptr");
        return false;
    }
    return CheckDescriptors(info.inputDescs, info.inputCount, "input_descs") &&
           CheckDescriptors(info.outputDescs, info.outputCount, "output_descs");
}

}  // namespace

ThirdNpuImplementor::ThirdNpuImplementor(const ComputerConfig& config)
    : NpuImplementorBase(config,
                         {kLogTag, "", "paramSize", "output tensor buffer is nullptr", "out data allocation failed",
                          /*tensorBeforeInput=*/false}) {}

int ThirdNpuImplementor::LoadLibrary() {
    if (mLibrary.IsOpen()) {
        return kNnetSuccess;
    }
    const std::string path = FileUtil::GetRealPath(mConfig.library_path_);
    if (path.empty()) {
        ASR_LOGE("Npu lib path invalid");
        return kNnetFailure;
    }
    if (!mLibrary.Open(path, "third Npu lib open failed")) {
        return kNnetFailure;
    }
    LoadLibFunction();
    if (mLibrary.MissingCount() != 0) {
        UnloadLibrary();
        return kNnetFailure;
    }
    ASR_LOGI("third Npu library load success");
    return kNnetSuccess;
}

void ThirdNpuImplementor::UnloadLibrary() {
    NpuImplementorBase::UnloadLibrary();
    mApi = {};
    mCreateManager = nullptr;
    mLoadFromDescriptions = nullptr;
    mGetTensorInfo = nullptr;
    mCreateTensor = nullptr;
    mReleaseTensorInfo = nullptr;
}

void ThirdNpuImplementor::LoadLibFunction() {
    mLibrary.Resolve("CreateModelManager", mCreateManager);
    mLibrary.Resolve("LoadModelFromModelDescriptions", mLoadFromDescriptions);
    mLibrary.Resolve("GetModelTensorInfo", mGetTensorInfo);
    mLibrary.Resolve("CreateTensorBuffer", mCreateTensor);
    mLibrary.Resolve("GetRawBuffer", mApi.getRawBuffer);
    mLibrary.Resolve("GetBufferSize", mApi.getBufferSize);
    mLibrary.Resolve("RunModel", mApi.runModel);
    mLibrary.Resolve("ReleaseModelTensorInfo", mReleaseTensorInfo);
    mLibrary.Resolve("DestroyTensorBuffer", mApi.destroyTensor);
    mLibrary.Resolve("UnloadModel", mApi.unloadModel);
    mLibrary.Resolve("DestroyModelManager", mApi.destroyManager);
}

bool ThirdNpuImplementor::LoadModel() {
    const ModelDescription description{mConfig.model_name_.c_str(), mConfig.model_path_.c_str()};
    return CheckLoadResult(mLoadFromDescriptions(mModelManager, &description, 1));
}

bool ThirdNpuImplementor::CreateBuffer() {
    const std::unique_ptr<ModelTensorInfo, decltype(mReleaseTensorInfo)> info(
        mGetTensorInfo(mModelManager, mConfig.model_name_.c_str()), mReleaseTensorInfo);
    if (!info) {
        ASR_LOGE("npu get model tensor info failed");
        return false;
    }
    if (!CheckModelTensorInfo(*info)) {
        ASR_LOGE("model tensor info is invalid");
        return false;
    }
    for (const auto& [count, kind] : {std::pair(info->inputCount, "input"), std::pair(info->outputCount, "output")}) {
        if (!IsTensorCount(count)) {
            ASR_LOGE("%{public}s tensors is nullptr", kind);
            return false;
        }
    }
    const auto from = [this](const void* const* descriptors) {
        return [this, descriptors](int index) { return mCreateTensor(descriptors[index]); };
    };
    return CreateTensors(info->inputCount, from(info->inputDescs), "input", mInputTensors) &&
           CreateTensors(info->outputCount, from(info->outputDescs), "output", mOutputTensors);
}

void ThirdNpuImplementor::OnWrongInputCount(int given, int expected) const {
    ASR_LOGW("input size error, intputParas zis:%{public}d, inputNum:%{public}d", given, expected);
}

}  // namespace DodazOreduz::Speech::Utils
