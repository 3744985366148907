#pragma once

// The entry points of the NPU SDK's client library. Handles are opaque; an int result is 0 for success.

#include <cstdint>

struct VELQ_ModelDescription {
    const char* name;
    const char* path;

    // The SDK expects these values; the engine never varies them.
    const void* reserved0 = nullptr;
    const char* reserved1 = "";
    const char* reserved2 = "";
    const void* reserved3 = nullptr;
    const char* reserved4 = "";
    int32_t options[4] = {1, 1, 3, 0};
};
static_assert(sizeof(void*) != 8 || sizeof(VELQ_ModelDescription) == 72);

// Each shape is four consecutive values.
struct VELQ_ModelTensorInfo {
    int32_t inputCount;
    int32_t outputCount;
    const int32_t* inputShapes;
    const int32_t* outputShapes;
};

extern "C" {

void* VELQ_ModelManager_create(void* listener);
void VELQ_ModelManager_destroy(void* manager);

// The bytes are copied.
void* VELQ_ModelBuffer_create_from_buffer(const char* name, const void* bytes, uint32_t size, int32_t option);
void VELQ_ModelBuffer_destroy(void* buffer);

int VELQ_ModelManager_loadFromModelDescriptions(void* manager, const VELQ_ModelDescription* models, int count);
int VELQ_ModelManager_loadFromModelBuffers(void* manager, void* const* buffers, int count);
int VELQ_ModelManager_unloadModel(void* manager);

VELQ_ModelTensorInfo* VELQ_ModelManager_getModelTensorInfo(void* manager, const char* name);
void VELQ_ModelManager_releaseModelTensorInfo(VELQ_ModelTensorInfo* info);

void* VELQ_TensorBuffer_create(int32_t n, int32_t c, int32_t h, int32_t w);
void* VELQ_TensorBuffer_getRawBuffer(void* tensor);
int VELQ_TensorBuffer_getBufferSize(void* tensor);
void VELQ_TensorBuffer_destroy(void* tensor);

// -19 and -20 tell that the NPU service was reset.
int VELQ_ModelManager_runModel(void* manager, void* const* inputs, int inputCount, void* const* outputs,
                               int outputCount, int timeoutMs, const char* name);
}
