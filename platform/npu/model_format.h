#pragma once

// The model file of the two NPU stand-ins: little-endian 32-bit words. A list is its length and then its items.
//
//     kModelMagic
//     milliseconds that a load takes, milliseconds that a run takes, result of every run    (0 but for tests)
//     list of inputs:   four shape values each
//     list of layers:   an Operation, the value it reads, a list of ints, a list of floats
//     list of outputs:  a value each
//
// Values are matrices of floats, numbered as they arise: the inputs, then the result of each layer.
// A tensor's last shape value is its number of columns.

#include <cstdint>

namespace NpuStandIn {

inline constexpr int32_t kModelMagic = 0x4E4E5A44;  // "DZNN"

enum class Operation : int32_t {
    kAffine,     // floats: for each new column its weights, then all biases
    kRelu,       //
    kTanh,       //
    kNormalize,  // scales each row to a mean square of 1
    kSoftmax,    // of each row
    kSplice,     // ints: ascending row offsets. Sets those rows side by side, wherever all of them exist
    kAppend,     // ints: a second value with as many rows, which is set beside the first
    kTranspose,  //
    kReshape,    // ints: the new number of columns
};

}  // namespace NpuStandIn
