#include "compute/velq_npu_implementor.h"

#include "utils/auto_timer.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "VelqNpuImplementor";

constexpr int32_t kModelBufferOption = 3;
constexpr size_t kShapeValues = 4;

const char* Describe(ModelFile::Error error) {
    switch (error) {
        case ModelFile::Error::kOpen:
            return "Open nnet model file failed";
        case ModelFile::Error::kRead:
            return "Read nnet model file failed";
        default:
            return "Failed to allocate space for the model";
    }
}

}  // namespace

VelqNpuImplementor::VelqNpuImplementor(const ComputerConfig& config)
    : NpuImplementorBase(
          config, {kLogTag, "VELQ ", "parmSize", "output tensor is nullptr", "Nnet data buffer allocation failure",
                   /*tensorBeforeInput=*/true}) {}

int VelqNpuImplementor::LoadLibrary() {
    if (mLibrary.IsOpen()) {
        return kNnetSuccess;
    }
    if (!mLibrary.Open(DODAZ_NPU_SDK_PATH, "Npu lib open failed")) {
        return kNnetFailure;
    }
    LoadLibFunction();
    if (mLibrary.MissingCount() != 0) {
        UnloadLibrary();
        return kNnetFailure;
    }
    ASR_LOGI("Npu library load success");
    return kNnetSuccess;
}

void VelqNpuImplementor::LoadLibFunction() {
    mLibrary.Resolve("VELQ_ModelManager_create", mCreateManager);
    mLibrary.Resolve("VELQ_ModelManager_loadFromModelDescriptions", mLoadFromDescriptions);
    mLibrary.Resolve("VELQ_ModelBuffer_create_from_buffer", mCreateModelBuffer);
    mLibrary.Resolve("VELQ_ModelManager_loadFromModelBuffers", mLoadFromBuffers);
    mLibrary.Resolve("VELQ_TensorBuffer_getRawBuffer", mApi.getRawBuffer);
    mLibrary.Resolve("VELQ_TensorBuffer_getBufferSize", mApi.getBufferSize);
    mLibrary.Resolve("VELQ_ModelManager_runModel", mApi.runModel);
    mLibrary.Resolve("VELQ_TensorBuffer_destroy", mApi.destroyTensor);
    mLibrary.Resolve("VELQ_ModelManager_unloadModel", mApi.unloadModel);
    mLibrary.Resolve("VELQ_ModelManager_destroy", mApi.destroyManager);
    mLibrary.Resolve("VELQ_ModelBuffer_destroy", mDestroyModelBuffer);
    mLibrary.Resolve("VELQ_ModelManager_getModelTensorInfo", mGetTensorInfo);
    mLibrary.Resolve("VELQ_TensorBuffer_create", mCreateTensor);
    mLibrary.Resolve("VELQ_ModelManager_releaseModelTensorInfo", mReleaseTensorInfo);
}

bool VelqNpuImplementor::LoadModel() {
    if (mConfig.init_type_ != 0) {
        return LoadModelFromMem();
    }
    const VELQ_ModelDescription description{mConfig.model_name_.c_str(), mConfig.model_path_.c_str()};
    return CheckLoadResult(mLoadFromDescriptions(mModelManager, &description, 1));
}

bool VelqNpuImplementor::LoadModelFromMem() {
    const ModelFile model = mConfig.nnet_decrypt_config_.is_encrypted_ ? DecryptModelToMem() : ReadModelToMem();
    if (!model.bytes) {
        ASR_LOGE("Read model from file failed");
        return false;
    }
    void* buffer = mCreateModelBuffer(mConfig.model_name_.c_str(), model.bytes.get(), model.size, kModelBufferOption);
    if (buffer == nullptr) {
        ASR_LOGE("Create model buffer failed");
        return false;
    }
    const int ret = mLoadFromBuffers(mModelManager, &buffer, 1);
    mDestroyModelBuffer(buffer);
    if (ret != 0) {
        ASR_LOGE("Load model from buffer failed");
        return false;
    }
    ASR_LOGI("Load model from memory sucess");
    return true;
}

ModelFile VelqNpuImplementor::ReadModelToMem() const {
    AutoTimer timer;
    ModelFile model = ModelFile::Read(mConfig.model_path_);
    if (!model.bytes) {
        ASR_LOGE("%{public}s", Describe(model.error));
        return {};
    }
    ASR_LOGI("read model to mem succ, %{public}s, %{public}u", mConfig.model_name_.c_str(),
             static_cast<unsigned>(timer.TimeElapseMs()));
    return model;
}

ModelFile VelqNpuImplementor::DecryptModelToMem() const {
    const auto& decrypt = mConfig.nnet_decrypt_config_.file_decryptor_;
    if (!decrypt) {
        ASR_LOGE("decrypt from file func is null");
        return {};
    }
    AutoTimer timer;
    ModelFile model;
    model.bytes = decrypt(mConfig.model_path_, model.size);
    if (!model.bytes || model.size == 0) {
        ASR_LOGE("decrypt from file %{public}s failed", mConfig.model_path_.c_str());
        return {};
    }
    ASR_LOGI("decrypt model to mem succ, %{public}s, %{public}u", mConfig.model_name_.c_str(),
             static_cast<unsigned>(timer.TimeElapseMs()));
    return model;
}

bool VelqNpuImplementor::CreateBuffer() {
    const std::unique_ptr<VELQ_ModelTensorInfo, decltype(mReleaseTensorInfo)> info(
        mGetTensorInfo(mModelManager, mConfig.model_name_.c_str()), mReleaseTensorInfo);
    if (!info) {
        ASR_LOGE("npu get model tensor info failed");
        return false;
    }
    ASR_LOGI("Create buffer enter");
    if (!IsTensorCount(info->inputCount) || !IsTensorCount(info->outputCount) || !info->inputShapes ||
        !info->outputShapes) {
        ASR_LOGW("get input/out tensors fail");
        return false;
    }
    const auto from = [this](const int32_t* shapes) {
        return [this, shapes](int index) {
            const int32_t* shape = shapes + index * kShapeValues;
            return mCreateTensor(shape[0], shape[1], shape[2], shape[3]);
        };
    };
    return CreateTensors(info->inputCount, from(info->inputShapes), "input", mInputTensors) &&
           CreateTensors(info->outputCount, from(info->outputShapes), "out", mOutputTensors);
}

void VelqNpuImplementor::OnUnloadFailure() const {
    ASR_LOGE("npu unload model failed");
}

void VelqNpuImplementor::OnWrongInputCount(int /*given*/, int /*expected*/) const {
    ASR_LOGW("input size error");
}

}  // namespace DodazOreduz::Speech::Utils
