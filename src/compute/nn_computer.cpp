/*
 * Computes a GRU layer and a linear output layer. Init takes the weights in a fixed order of
 * blocks and sizes the scratch vectors; it must succeed before RunGruStep, which sends each frame
 * through RunGruCell to update the caller's state and then scores the final state. The scratch
 * vectors are members that each run overwrites, so one object cannot serve two runs at once.
 */
#include "compute/nn_computer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/byte_reader.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr uint32_t kMaxWeightBytes = 1532600;
constexpr uint32_t kMaxHiddenSize = 500;
constexpr int kBadData = -1;
constexpr int kBadFirstBlock = -2;

// A block is a tag of no meaning, a count and that many floats.
bool ReadBlock(ByteReader& reader, size_t expectedCount, std::vector<float>& block) {
    uint32_t tag = 0;
    uint32_t count = 0;
    // The count is compared before it is used, so a damaged one never decides how much is read.
    return reader.Read(tag) && reader.Read(count) && count == expectedCount && reader.ReadArray(count, block);
}

// Scales every `stride`th value from `first` on, so that together they have length 1, unless all are zero.
void L2Norm(std::vector<float>& values, size_t first = 0, size_t stride = 1) {
    float squares = 0.0f;
    for (size_t i = first; i < values.size(); i += stride) {
        squares += values[i] * values[i];
    }
    if (squares == 0.0f) {
        return;
    }
    const float length = std::sqrt(squares);
    for (size_t i = first; i < values.size(); i += stride) {
        values[i] /= length;
    }
}

// Scales the weights of each output by themselves.
void L2NormFw(std::vector<float>& outputWeights) {
    for (size_t output = 0; output < kGruOutputCount; ++output) {
        L2Norm(outputWeights, output, kGruOutputCount);
    }
}

// Adds `in` times the row-major `weights` to `sums`. Going row by row reads memory in order, and still adds up
// each sum in the order of the inputs.
void AddProducts(const std::vector<float>& in, const std::vector<float>& weights, std::vector<float>& sums) {
    const float* row = weights.data();
    for (const float input : in) {
        for (size_t i = 0; i < sums.size(); ++i) {
            sums[i] += input * row[i];
        }
        row += sums.size();
    }
}

}  // namespace

int NNComputer::Init(const unsigned char* data, uint32_t length, uint32_t hiddenSize, NnetDecodeMode mode) {
    if (data == nullptr || length > kMaxWeightBytes || hiddenSize > kMaxHiddenSize) {
        return kBadData;
    }
    const size_t inputCount = kGruFrameSize + hiddenSize;
    // This order is the file's. For a hidden size of 64 there are 74 inputs, so the gate weights
    // must be 74 * 128 = 9472 floats and the gate biases 128.
    const std::pair<std::vector<float>*, size_t> blocks[] = {
        {&mGateLayer.weights, inputCount * 2 * hiddenSize},    {&mGateLayer.biases, 2 * hiddenSize},
        {&mCandidateLayer.weights, inputCount * hiddenSize},   {&mCandidateLayer.biases, hiddenSize},
        {&mOutputLayer.weights, hiddenSize * kGruOutputCount}, {&mOutputLayer.biases, kGruOutputCount},
    };
    ByteReader reader({reinterpret_cast<const char*>(data), length});
    int error = kBadFirstBlock;
    for (const auto& [block, count] : blocks) {
        if (!ReadBlock(reader, count, *block)) {
            return error;
        }
        --error;
    }

    mMode = mode;
    if (mode == kDecodeNormalized) {
        L2NormFw(mOutputLayer.weights);
    }
    mInputs.resize(inputCount);
    mGates.resize(mGateLayer.biases.size());
    mCandidate.resize(hiddenSize);
    return 0;
}

void NNComputer::RunGruStep(E2eModule& module) {
    // The state carries over from frame to frame. The cell reads 10 values at a time, so the size
    // must be a multiple of that.
    for (size_t start = 0; start < module.frames.size(); start += kGruFrameSize) {
        RunGruCell(&module.frames[start], module.state);
    }
    // The candidate buffer is free after the last cell and already has the state's size, so
    // borrowing it needs no allocation.
    std::vector<float>& hidden = mCandidate;  // Only the scores see the scaled state.
    hidden = module.state;
    if (mMode == kDecodeNormalized) {
        L2Norm(hidden);
    }
    // The biases come first here but last in FullyConnectedXh; in single precision, swapping that
    // can change the last digits.
    module.outputs = mOutputLayer.biases;
    AddProducts(hidden, mOutputLayer.weights, module.outputs);
}

void NNComputer::RunGruCell(const float* frame, std::vector<float>& state) {
    float* const stateInputs = std::copy_n(frame, kGruFrameSize, mInputs.data());
    std::copy(state.begin(), state.end(), stateInputs);
    FullyConnectedXh(mGateLayer, mGates);
    for (float& gate : mGates) {
        gate = 1.0f / (std::exp(-gate) + 1.0f);
    }
    const float* reset = mGates.data();
    const float* update = reset + state.size();

    // The gates needed the unscaled state, so it is replaced among the inputs only now, for the
    // candidate; the frame's part stays.
    for (size_t i = 0; i < state.size(); ++i) {
        stateInputs[i] = reset[i] * state[i];
    }
    FullyConnectedXh(mCandidateLayer, mCandidate);
    for (size_t i = 0; i < state.size(); ++i) {
        const float candidate = std::tanh(mCandidate[i]);
        // A gate of 1 keeps the old state and 0 takes the candidate: state 0.8, candidate 0.2 and
        // gate 0.75 give 0.2 + 0.6 * 0.75 = 0.65.
        state[i] = candidate + (state[i] - candidate) * update[i];
    }
}

// The size of `out` sets the row length, so it must match the layer: twice the hidden size for the
// gates, once for the candidate.
void NNComputer::FullyConnectedXh(const Layer& layer, std::vector<float>& out) const {
    std::fill(out.begin(), out.end(), 0.0f);
    AddProducts(mInputs, layer.weights, out);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] += layer.biases[i];
    }
}

}  // namespace DodazOreduz::Speech::Utils
