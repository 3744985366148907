#pragma once

// What the two NPU stand-ins share. A manager handle is a Manager and a tensor handle a Matrix.

#include <optional>
#include <string>
#include <string_view>

#include "npu/network.h"

namespace NpuStandIn {

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = -1;

// Holds one model, under a name.
class Manager {
public:
    static Manager& Of(void* handle) { return *static_cast<Manager*>(handle); }

    int Load(const std::string& name, std::string_view bytes);
    int LoadFile(const std::string& name, const std::string& path);
    int Unload();

    // Null unless that model is loaded.
    const Network* Find(const std::string& name) const;

    int Run(const std::string& name, void* const* inputs, int inputCount, void* const* outputs, int outputCount) const;

private:
    std::string mName;
    std::optional<Network> mNetwork;
};

// Null for a bad shape.
void* CreateTensor(const Shape& shape);
void* TensorData(void* tensor);
// The calls of TensorData so far. Each stand-in exports it as "NpuStandIn_RawBufferRequests", for tests to see
// when a tensor's memory is asked for.
int TensorDataRequests();
int TensorBytes(void* tensor);
void DestroyTensor(void* tensor);

}  // namespace NpuStandIn
