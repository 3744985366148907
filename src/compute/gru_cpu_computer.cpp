/*
 * Runs a GRU network on the CPU. Init checks the model file, lets the network copy its weights and
 * sizes the frame and state buffers; Compute checks the inputs, copies them into those buffers,
 * runs the network and appends copies of the results. One mutex covers both, since calls share the
 * buffers and the network's scratch space. Init sets mNetwork last, and Compute refuses to run
 * without it.
 */
#include "compute/gru_cpu_computer.h"

#include <algorithm>
#include <cstring>

#include "compute/model_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "GruCpuComputer";

constexpr size_t kWholeWindowFrames = 99;
constexpr size_t kStreamingFrames = 5;
// The network has a smaller limit of its own for the weight blocks, so a file that passes here can
// still be refused there.
constexpr uint64_t kMaxModelBytes = 5120000;

// This executor's own codes.
constexpr int kBadBuffer = 3;
constexpr int kNoScoreBuffer = 5;
constexpr int kNoModelFile = 6;

// The start of the model file; the weight blocks follow.
struct ModelHeader {
    uint32_t unused;
    uint32_t repetitions;
    float threshold;
    uint32_t flags[8];
};
// The header is copied straight out of the file, so it must have no padding: 3 * 4 bytes and 8 * 4
// bytes make 44.
static_assert(sizeof(ModelHeader) == 44);
constexpr size_t kHiddenSizeFlag = 1;

// Counts whole floats, as CopyIn does: 43 bytes are 10 values, and the 3 odd bytes are ignored.
bool Fits(const NnetTensor& input, const std::vector<float>& buffer) {
    return input.second / sizeof(float) <= buffer.size();
}

// Copies bytes, so the input need not be aligned for floats. Nothing here bounds the copy; Fits
// must have passed first.
void CopyIn(const NnetTensor& input, std::vector<float>& buffer) {
    std::copy_n(static_cast<const char*>(input.first.get()), input.second / sizeof(float) * sizeof(float),
                reinterpret_cast<char*>(buffer.data()));
}

// The caller gets its own copy, so the next Compute can overwrite the module's buffers without
// touching results already handed out.
bool AppendOutput(const std::vector<float>& values, NnetTensors& outputs) {
    const auto copy = MakeSharedArrayNoThrow<float>(static_cast<int32_t>(values.size()));
    if (!copy) {
        return false;
    }
    std::copy(values.begin(), values.end(), copy.get());
    outputs.emplace_back(copy, values.size() * sizeof(float));
    return true;
}

const char* Describe(ModelFile::Error error) {
    switch (error) {
        case ModelFile::Error::kOpen:
            return "fail to open model file";
        case ModelFile::Error::kAllocate:
            return "fail to allocate model data";
        default:
            return "fail to read model data";
    }
}

}  // namespace

GruCpuComputer::GruCpuComputer() {
    ASR_LOGI("GruCpuComputer construct");
}

GruCpuComputer::~GruCpuComputer() {
    ASR_LOGI("GruCpuComputer exit");
}

int GruCpuComputer::Init(const ComputerConfig& config) {
    const std::lock_guard lock(mMutex);
    // Dropped first, so that an Init that fails further down leaves an executor that refuses
    // Compute instead of one with the old weights and a new mode.
    mNetwork.reset();
    if (FileUtil::IsDir(config.model_path_.c_str()) != FileUtil::kRegularFile) {
        ASR_LOGE("Cpu nnet model file is not existed");
        return kNoModelFile;
    }
    auto network = MakeSharedNoThrow<NNComputer>();
    if (!network) {
        return kNnetFailure;
    }
    // Must precede the load, which hands the mode on to the network.
    mMode = static_cast<NnetDecodeMode>(config.decode_mode_);
    if (!LoadNnetModel(config.model_path_, *network)) {
        ASR_LOGE("init model error");
        return kNnetFailure;
    }
    // 99 * 10 = 990 values for a whole window, 5 * 10 = 50 when streaming. Each run goes through
    // the full buffer.
    mModule.frames.assign((IsStreaming() ? kStreamingFrames : kWholeWindowFrames) * kGruFrameSize, 0.0f);
    mNetwork = std::move(network);
    return kNnetSuccess;
}

bool GruCpuComputer::LoadNnetModel(const std::string& path, NNComputer& network) {
    const uint64_t size = FileUtil::GetFileSize(path.c_str());
    if (size <= sizeof(ModelHeader) || size > kMaxModelBytes) {
        ASR_LOGE("in file size is error, modelSize:%{public}u", static_cast<unsigned>(size));
        return false;
    }
    const ModelFile file = ModelFile::Read(path);
    // A failed read has size 0 and so differs too, as does a file that changed its length between
    // the two calls.
    if (file.size != size) {
        ASR_LOGE("%{public}s", Describe(file.error));
        return false;
    }
    ModelHeader header;
    std::memcpy(&header, file.bytes.get(), sizeof header);
    const uint32_t hiddenSize = header.flags[kHiddenSizeFlag];
    ASR_LOGI("hidden_size:%{public}u,e2e thres:%{public}f, rep num:%{public}u\n", hiddenSize, header.threshold,
             header.repetitions);

    const auto* blocks = reinterpret_cast<const unsigned char*>(file.bytes.get()) + sizeof header;
    if (const int ret = network.Init(blocks, file.size - sizeof header, hiddenSize, mMode)) {
        ASR_LOGW("NN Computer init error:%{public}d", ret);
        return false;
    }
    // Waits until the network has accepted hiddenSize, so a damaged header cannot demand a huge
    // state.
    mModule.state.assign(hiddenSize, 0.0f);
    return true;
}

int GruCpuComputer::Compute(const NnetTensors& inputs, NnetTensors& outputs, int /*runTimeoutMs*/,
                            int /*loadTimeoutMs*/) {
    const std::lock_guard lock(mMutex);
    if (!mNetwork) {
        ASR_LOGE("run gru error, ret:%{public}d", kNnetFailure);
        return kNnetFailure;
    }
    // Comes before any copying, so a refused call leaves the frames and the state as they were.
    // The exact code goes to the log alone.
    if (const int ret = CheckParams(inputs)) {
        ASR_LOGE("invalid inputs, ret:%{public}d", ret);
        return kNnetFailure;
    }
    AcceptInput(inputs);
    mNetwork->RunGruStep(mModule);
    const int ret = GetOutput(outputs);
    if (ret != kNnetSuccess) {
        ASR_LOGE("get output error, ret:%{public}d", ret);
    }
    return ret;
}

int GruCpuComputer::CheckParams(const NnetTensors& inputs) const {
    if (inputs.size() != (IsStreaming() ? 2 : 1)) {
        return kNnetFailure;
    }
    if (std::any_of(inputs.begin(), inputs.end(), [](const NnetTensor& in) { return !in.first || in.second == 0; })) {
        return kBadBuffer;
    }
    // The second input exists whenever it is looked at, because the count was checked above.
    const bool fit = Fits(inputs[0], mModule.frames) && (!IsStreaming() || Fits(inputs[1], mModule.state));
    return fit ? kNnetSuccess : kNnetFailure;
}

void GruCpuComputer::AcceptInput(const NnetTensors& inputs) {
    CopyIn(inputs[0], mModule.frames);
    if (IsStreaming()) {
        CopyIn(inputs[1], mModule.state);
    }
}

// From here 5 means that the scores could not be copied, and 3 that the state could not.
int GruCpuComputer::GetOutput(NnetTensors& outputs) const {
    if (!AppendOutput(mModule.outputs, outputs)) {
        return kNoScoreBuffer;
    }
    return !IsStreaming() || AppendOutput(mModule.state, outputs) ? kNnetSuccess : kBadBuffer;
}

}  // namespace DodazOreduz::Speech::Utils
