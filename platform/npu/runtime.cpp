/*
 * Keeps one parsed model per manager and runs it on tensors that callers hold as untyped handles.
 * Loading turns bytes into a Network; running finds it by name, checks the tensors against its
 * shapes, evaluates copies of the inputs and writes the results into the output tensors. A model
 * must therefore be loaded before it can run. Managers hold no lock, and the one thing they share
 * is an atomic count of requests for tensor memory.
 */
#include "npu/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace NpuStandIn {
namespace {

std::atomic<int> tensorDataRequests = 0;

Matrix& TensorOf(void* handle) {
    return *static_cast<Matrix*>(handle);
}

// The four-iterator std::equal is false when the counts differ, so neither list is read past its
// end. A shape {2, 3, 4, 5} fits a matrix of 2 * 3 * 4 = 24 rows and 5 columns.
bool HaveShapes(void* const* tensors, int count, const std::vector<Shape>& shapes) {
    return std::equal(shapes.begin(), shapes.end(), tensors, tensors + count, [](const Shape& shape, void* tensor) {
        return tensor != nullptr && TensorOf(tensor).rows == static_cast<size_t>(shape[0]) * shape[1] * shape[2] &&
               TensorOf(tensor).columns == static_cast<size_t>(shape[3]);
    });
}

}  // namespace

// The new network replaces the old one even when parsing fails, so after a failed load Find
// returns null for the previous model too.
int Manager::Load(const std::string& name, std::string_view bytes) {
    mName = name;
    mNetwork = Network::Parse(bytes);
    if (!mNetwork) {
        return kFailure;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(mNetwork->loadDelayMs));
    return kSuccess;
}

// The temporary string outlives the call to Load, and the parsed Network holds its own values, so
// no view of the bytes remains afterwards.
int Manager::LoadFile(const std::string& name, const std::string& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return Load(name, bytes.str());
}

int Manager::Unload() {
    mNetwork.reset();
    return kSuccess;
}

// The pointer leads into this manager and is good until the next Load, Unload or destruction.
const Network* Manager::Find(const std::string& name) const {
    return mNetwork && name == mName ? &*mNetwork : nullptr;
}

int Manager::Run(const std::string& name, void* const* inputs, int inputCount, void* const* outputs,
                 int outputCount) const {
    const Network* network = Find(name);
    if (network == nullptr || !HaveShapes(inputs, inputCount, network->inputShapes) ||
        !HaveShapes(outputs, outputCount, network->outputShapes)) {
        return kFailure;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(network->runDelayMs));
    // A model can carry its own failure code, which is returned after the delay with the outputs
    // untouched.
    if (network->runResult != kSuccess) {
        return network->runResult;
    }

    // Evaluate consumes its argument, so it gets copies and the caller's input tensors keep their
    // values.
    std::vector<Matrix> given(inputCount);
    std::transform(inputs, inputs + inputCount, given.begin(), TensorOf);
    const auto results = network->Evaluate(std::move(given));
    if (!results) {
        return kFailure;
    }
    // Copies into the existing storage instead of assigning the vector, so pointers handed out by
    // TensorData stay good and show the new values.
    for (int i = 0; i < outputCount; ++i) {
        const std::vector<float>& values = (*results)[i].values;
        std::copy(values.begin(), values.end(), TensorOf(outputs[i]).values.begin());
    }
    return kSuccess;
}

void* CreateTensor(const Shape& shape) {
    auto tensor = MakeTensor(shape);
    return tensor ? new Matrix(std::move(*tensor)) : nullptr;
}

void* TensorData(void* tensor) {
    ++tensorDataRequests;
    return TensorOf(tensor).values.data();
}

int TensorDataRequests() {
    return tensorDataRequests;
}

int TensorBytes(void* tensor) {
    return static_cast<int>(TensorOf(tensor).values.size() * sizeof(float));
}

void DestroyTensor(void* tensor) {
    delete &TensorOf(tensor);
}

}  // namespace NpuStandIn
