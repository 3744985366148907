/*
 * Runs a network on an executor whose input has a fixed size. Create makes the executor, hands it
 * to an ExternalNnet and only then initialises it. The constructor lays out one input buffer and
 * lends it to the executor as tensors; each NnetCompute then overwrites that buffer in place, runs
 * the executor and copies the wanted rows from the end of the output. The buffer is shared by
 * successive calls and nothing here locks it, so calls must not overlap.
 */
#include "decoder/external_nnet.h"

#include <algorithm>

#include "compute/asr_nnet_computer_factory.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnNnet2Decoder";

Utils::ComputerConfig MakeComputerConfig(const VeLqConfParams& conf, const std::string& resPath) {
    Utils::ComputerConfig config;
    config.model_path_ = resPath + "/" + conf.E2ENpuModelName;
    config.model_name_ = conf.E2ENpuModelId;
    config.init_type_ = conf.E2ENpuInitType;
    // Asynchronous whatever the configuration says; NnetCompute therefore passes Compute a limit
    // for loading as well as one for running.
    config.load_async_ = true;
    config.compute_async_ = conf.E2ENpuComputeAsyn;
    config.input_tensor_names_ = conf.inputTensorNames;
    config.output_tensor_names_ = conf.outputTensorNames;
    config.implementor_type_ = conf.NpuImplementorType;
    config.decode_mode_ = conf.ModelType;
    for (const std::string& name : conf.inputTensorNames) {
        ASR_LOGI("inputTensorNames: %{public}s", name.c_str());
    }
    for (const std::string& name : conf.outputTensorNames) {
        ASR_LOGI("outputTensorNames: %{public}s", name.c_str());
    }
    return config;
}

}  // namespace

std::unique_ptr<ExternalNnet> ExternalNnet::Create(const VeLqConfParams& conf, const std::string& resPath,
                                                   const Shape& shape) {
    const auto type = static_cast<NnetComputeType>(conf.E2ENpuComputeType);
    auto computer = AsrNnetComputerFactory::CreateAsrNnetComputer(type);
    if (!computer) {
        ASR_LOGW("create npu computer failed");
        return nullptr;
    }
    // From here on the executor has an owner that gives it back.
    auto nnet = std::make_unique<ExternalNnet>(computer, type == NnetComputeType::kNpu, shape);
    if (const int result = computer->Init(MakeComputerConfig(conf, resPath)); result != Utils::kNnetSuccess) {
        ASR_LOGW("init nnet computer failed %{public}d", result);
        return nullptr;
    }
    return nnet;
}

ExternalNnet::ExternalNnet(std::shared_ptr<Utils::INnetComputer> computer, bool onNpu, const Shape& shape)
    : mNnetComputer(std::move(computer)),
      mOnNpu(onNpu),
      mShape(shape),
      mNnetInput(static_cast<size_t>(shape.featDim) * shape.WindowRows()) {
    ASR_LOGI("nnet compute opts: %{public}d, %{public}d, %{public}d, %{public}d, %{public}d", shape.featDim,
             shape.leftContext, shape.rightContext, shape.outputDim, shape.framesPerChunk);
    // With 40 features and a window of 20 rows the buffer holds 800 values: the NPU gets one
    // tensor of 800, another executor 20 tensors of 40. The tensors point into mNnetInput, so it
    // must not be resized afterwards.
    const size_t tensorSize = onNpu ? mNnetInput.size() : shape.featDim;
    for (size_t offset = 0; offset < mNnetInput.size(); offset += tensorSize) {
        mInputs.push_back(Utils::BorrowTensor(&mNnetInput[offset], tensorSize));
    }
}

ExternalNnet::~ExternalNnet() {
    ASR_LOGI("destory nnet computer");
    // The members outlive this body, so the input memory still exists while the executor shuts
    // down.
    mNnetComputer->UnInit();
}

// A short batch ends the window. What fills the rows before it only reaches outputs that are not used.
void ExternalNnet::FillWindow(const kaldi::Matrix<float>& feats) {
    const int windowRows = mShape.WindowRows();
    // With a window of 20 rows and 12 frames, the padding is 8: rows 8 to 19 get frames 0 to 11,
    // and rows 0 to 7 get frames 0 to 7. With 3 frames, the padding rows past the third repeat the
    // last frame. There must be at least one frame, which NnetCompute checks.
    const int padding = windowRows - feats.NumRows();
    // The two steps choose the layout. With 20 rows and 40 features, feature 2 of row 3 lands at 3
    // + 2 * 20 = 43 for the NPU, and at 3 * 40 + 2 = 122 otherwise.
    const size_t rowStep = mOnNpu ? 1 : mShape.featDim;
    const size_t featureStep = mOnNpu ? windowRows : 1;
    for (int row = 0; row < windowRows; ++row) {
        const float* frame = feats.RowData(row < padding ? std::min(row, feats.NumRows() - 1) : row - padding);
        for (int feature = 0; feature < mShape.featDim; ++feature) {
            mNnetInput[row * rowStep + feature * featureStep] = frame[feature];
        }
    }
}

bool ExternalNnet::NnetCompute(const kaldi::Matrix<float>& feats, kaldi::Matrix<float>& out, int rows) {
    if (feats.NumRows() < 1 || feats.NumRows() > mShape.WindowRows() || feats.NumCols() != mShape.featDim) {
        ASR_LOGW("invalid feature dim(r %{public}u, c %{public}u), nnet not support reshape", feats.NumRows(),
                 feats.NumCols());
        return false;
    }
    FillWindow(feats);

    Utils::NnetTensors outputs;
    if (mNnetComputer->Compute(mInputs, outputs, Utils::kNnetRunTimeoutMs, Utils::kNnetLoadTimeoutMs) !=
        Utils::kNnetSuccess) {
        ASR_LOGE("nnet compute failed");
        return false;
    }
    if (outputs.empty() || !outputs[0].first || outputs[0].second == 0) {
        ASR_LOGE("nnet compute failed, output_size: %{public}lu", static_cast<unsigned long>(outputs.size()));
        return false;
    }
    const size_t count = static_cast<size_t>(mShape.framesPerChunk) * mShape.outputDim;
    // The tensor's size is in bytes, `count` is in floats. A larger output is accepted, but only
    // its first `count` values are used.
    if (outputs[0].second < count * sizeof(float)) {
        ASR_LOGE("nnet compute output size invalid, %{public}u", outputs[0].second);
        return false;
    }

    // The latest frames are the last rows. With 8 frames per chunk, 100 outputs and `rows` 3, the
    // copy takes values 500 to 799, the rows of frames 5 to 7. Asking for more than a chunk gives
    // just the chunk.
    out.Resize(std::min(rows, mShape.framesPerChunk), mShape.outputDim, kaldi::kUndefined);
    const float* end = static_cast<const float*>(outputs[0].first.get()) + count;
    std::copy(end - static_cast<size_t>(out.NumRows()) * out.NumCols(), end, out.Data());
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
