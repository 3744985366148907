#pragma once

// Model files for the network executors. Link dodaz_nnet_support.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "npu/model_format.h"

namespace DodazOreduz::Testing {

// A model of the GRU executor. Each weight block has one row for each input: the 10 features, then the state.
struct GruModel {
    // All weights are zero.
    explicit GruModel(uint32_t hiddenSize);

    std::string Bytes() const;

    uint32_t hiddenSize;
    std::vector<float> gateWeights;  // columns: the reset gates, then the update gates
    std::vector<float> gateBiases;
    std::vector<float> candidateWeights;
    std::vector<float> candidateBiases;
    std::vector<float> outputWeights;  // a row of two for each value of the state
    std::vector<float> outputBiases;
};

// A model of both NPU stand-ins, built value by value. Values are matrices; npu/model_format.h tells the operations.
//
//     NpuModel model;
//     auto frames = model.Transpose(model.Input(dimension, frameCount));
//     model.Output(model.Softmax(model.Affine(model.Splice(frames, {-1, 0, 1}), weights, biases)));
//     WriteFile(path, model.Bytes());
class NpuModel {
public:
    using Value = int32_t;

    // All inputs come before the first layer.
    Value Input(int32_t rows, int32_t columns);

    // `weights` has a row for each bias.
    Value Affine(Value in, std::vector<float> weights, const std::vector<float>& biases);
    Value Relu(Value in) { return Add(Operation::kRelu, in); }
    Value Tanh(Value in) { return Add(Operation::kTanh, in); }
    Value Normalize(Value in) { return Add(Operation::kNormalize, in); }
    Value Softmax(Value in) { return Add(Operation::kSoftmax, in); }
    Value Splice(Value in, const std::vector<int32_t>& offsets) { return Add(Operation::kSplice, in, offsets); }
    Value Append(Value left, Value right) { return Add(Operation::kAppend, left, {right}); }
    Value Transpose(Value in) { return Add(Operation::kTranspose, in); }
    Value Reshape(Value in, int32_t columns) { return Add(Operation::kReshape, in, {columns}); }

    void Output(Value value) { mOutputs.push_back(value); }

    std::string Bytes() const;

    int32_t loadDelayMs = 0;
    int32_t runDelayMs = 0;
    int32_t runResult = 0;

private:
    using Operation = NpuStandIn::Operation;

    Value Add(Operation operation, Value in, const std::vector<int32_t>& ints = {},
              const std::vector<float>& floats = {});

    std::vector<std::array<int32_t, 4>> mInputs;
    int32_t mLayerCount = 0;
    std::string mLayers;
    std::vector<Value> mOutputs;
};

// The stand-in for the second runtime, for "E2ENpuLibraryPath". The other two are found by themselves.
std::string SecondRuntimePath();

// The model with its last twentieth encrypted for the decryption stand-in. DODAZ_ASR_RESOURCE_KEY must be set.
std::string PackEncryptedModel(const std::string& model);

}  // namespace DodazOreduz::Testing
