// The second network runtime, computing on the CPU. Its tensor descriptors are shapes.

#include "npu/runtime.h"
#include "npu/vocnet_api.h"

using namespace NpuStandIn;

namespace {

// Adds the storage that the plain record's two pointers lead into. A copy would still point into
// the first object's vector, so pass it by pointer only.
struct OwnedTensorInfo : ModelTensorInfo {
    explicit OwnedTensorInfo(const Network& network) {
        // Iterates over pointers because a list of the vectors themselves would copy them, and the
        // shape addresses taken below would dangle.
        for (const auto* shapes : {&network.inputShapes, &network.outputShapes}) {
            for (const Shape& shape : *shapes) {
                descriptors.push_back(&shape);
            }
        }
        inputCount = static_cast<int32_t>(network.inputShapes.size());
        // Taken only after the last push_back, since growth can move the array. Inputs come first:
        // with two inputs and one output, `outputDescs` starts at index 2.
        inputDescs = descriptors.data();
        outputCount = static_cast<int32_t>(network.outputShapes.size());
        outputDescs = descriptors.data() + inputCount;
    }

    std::vector<const void*> descriptors;
};

}  // namespace

void* CreateModelManager() {
    return new Manager;
}

void DestroyModelManager(void* manager) {
    delete &Manager::Of(manager);
}

int LoadModelFromModelDescriptions(void* manager, const ModelDescription* models, int count) {
    return count == 1 ? Manager::Of(manager).LoadFile(models->name, models->path) : kFailure;
}

int UnloadModel(void* manager) {
    return Manager::Of(manager).Unload();
}

ModelTensorInfo* GetModelTensorInfo(void* manager, const char* name) {
    const Network* network = Manager::Of(manager).Find(name);
    return network != nullptr ? new OwnedTensorInfo(*network) : nullptr;
}

void ReleaseModelTensorInfo(ModelTensorInfo* info) {
    // The cast back is needed: the base has no virtual destructor, so deleting through it would be
    // undefined and the descriptor vector could leak.
    delete static_cast<OwnedTensorInfo*>(info);
}

void* CreateTensorBuffer(const void* descriptor) {
    // Reads the shape inside the loaded network, so the model must still be loaded when a tensor
    // is made from its descriptor.
    return CreateTensor(*static_cast<const Shape*>(descriptor));
}

void* GetRawBuffer(void* tensor) {
    return TensorData(tensor);
}

int GetBufferSize(void* tensor) {
    return TensorBytes(tensor);
}

void DestroyTensorBuffer(void* tensor) {
    DestroyTensor(tensor);
}

// As the timeout is ignored, the call returns only when the run has finished or failed.
int RunModel(void* manager, void* const* inputs, int inputCount, void* const* outputs, int outputCount,
             int /*timeoutMs*/, const char* name) {
    return Manager::Of(manager).Run(name, inputs, inputCount, outputs, outputCount);
}

extern "C" int NpuStandIn_RawBufferRequests() {
    return TensorDataRequests();
}
