#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "npu/model_format.h"

namespace NpuStandIn {

using Shape = std::array<int32_t, 4>;

struct Matrix {
    size_t rows = 0;
    size_t columns = 0;
    std::vector<float> values;
};

// Zeros of the given shape; nothing if a value is below 1 or the tensor is absurdly large.
std::optional<Matrix> MakeTensor(const Shape& shape);

struct Layer {
    Operation operation;
    size_t source;
    std::vector<int32_t> ints;
    std::vector<float> floats;
};

// The contents of a model file.
struct Network {
    // Nothing if the file is malformed or its layers do not fit one another.
    static std::optional<Network> Parse(std::string_view bytes);

    // The outputs for inputs of `inputShapes`; nothing if the layers do not fit one another.
    std::optional<std::vector<Matrix>> Evaluate(std::vector<Matrix> inputs) const;

    int32_t loadDelayMs = 0;
    int32_t runDelayMs = 0;
    int32_t runResult = 0;
    std::vector<Shape> inputShapes;
    std::vector<Layer> layers;
    std::vector<int32_t> outputValues;
    std::vector<Shape> outputShapes;
};

}  // namespace NpuStandIn
