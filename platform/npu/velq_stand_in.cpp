// The NPU SDK's client library, computing on the CPU.

#include "npu/runtime.h"
#include "npu/velq_api.h"

using namespace NpuStandIn;

namespace {

// Owns copies of the name and bytes, so the caller's memory may go once the buffer exists. Loading
// keeps nothing that points here, so the buffer may be destroyed right after it.
struct ModelBuffer {
    std::string name;
    std::string bytes;
};

// Views the shapes as one run of integers: with two shapes there are eight values, and the second
// shape starts at index 4. Nothing is copied, so the pointer lasts only as long as the vector's
// storage.
const int32_t* Flat(const std::vector<Shape>& shapes) {
    return reinterpret_cast<const int32_t*>(shapes.data());
}

}  // namespace

void* VELQ_ModelManager_create(void* /*listener*/) {
    return new Manager;
}

void VELQ_ModelManager_destroy(void* manager) {
    delete &Manager::Of(manager);
}

void* VELQ_ModelBuffer_create_from_buffer(const char* name, const void* bytes, uint32_t size, int32_t /*option*/) {
    // The explicit size keeps zero bytes inside the model; the name, in contrast, ends at its
    // first zero byte.
    return new ModelBuffer{name, std::string(static_cast<const char*>(bytes), size)};
}

void VELQ_ModelBuffer_destroy(void* buffer) {
    delete static_cast<ModelBuffer*>(buffer);
}

int VELQ_ModelManager_loadFromModelDescriptions(void* manager, const VELQ_ModelDescription* models, int count) {
    // A manager holds one model, so any other count fails before `models` is read.
    return count == 1 ? Manager::Of(manager).LoadFile(models->name, models->path) : kFailure;
}

int VELQ_ModelManager_loadFromModelBuffers(void* manager, void* const* buffers, int count) {
    if (count != 1) {
        return kFailure;
    }
    const auto* model = static_cast<const ModelBuffer*>(buffers[0]);
    return Manager::Of(manager).Load(model->name, model->bytes);
}

int VELQ_ModelManager_unloadModel(void* manager) {
    return Manager::Of(manager).Unload();
}

// The record is allocated for the caller, but its shape arrays belong to the loaded network. They
// must not be read after the model is unloaded or replaced, even if the record has not been
// released yet.
VELQ_ModelTensorInfo* VELQ_ModelManager_getModelTensorInfo(void* manager, const char* name) {
    const Network* network = Manager::Of(manager).Find(name);
    if (network == nullptr) {
        return nullptr;
    }
    return new VELQ_ModelTensorInfo{static_cast<int32_t>(network->inputShapes.size()),
                                    static_cast<int32_t>(network->outputShapes.size()), Flat(network->inputShapes),
                                    Flat(network->outputShapes)};
}

void VELQ_ModelManager_releaseModelTensorInfo(VELQ_ModelTensorInfo* info) {
    delete info;
}

void* VELQ_TensorBuffer_create(int32_t n, int32_t c, int32_t h, int32_t w) {
    // The order matters: HaveShapes multiplies the first three values into rows and takes the last
    // as columns, so swapping h and w would make Run reject the tensor.
    return CreateTensor({n, c, h, w});
}

void* VELQ_TensorBuffer_getRawBuffer(void* tensor) {
    return TensorData(tensor);
}

int VELQ_TensorBuffer_getBufferSize(void* tensor) {
    return TensorBytes(tensor);
}

void VELQ_TensorBuffer_destroy(void* tensor) {
    DestroyTensor(tensor);
}

// The timeout is ignored, so the call blocks for the model's delay and the whole evaluation. A
// nonzero result set in the model file comes back unchanged.
int VELQ_ModelManager_runModel(void* manager, void* const* inputs, int inputCount, void* const* outputs,
                               int outputCount, int /*timeoutMs*/, const char* name) {
    return Manager::Of(manager).Run(name, inputs, inputCount, outputs, outputCount);
}

extern "C" int NpuStandIn_RawBufferRequests() {
    return TensorDataRequests();
}
