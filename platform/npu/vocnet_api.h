#pragma once

// The entry points of the second network runtime. They work like their namesakes in velq_api.h.

#include <cstdint>

struct ModelDescription {
    const char* name;
    const char* path;
};

// A descriptor is opaque, and good for CreateTensorBuffer until the record is released.
struct ModelTensorInfo {
    int32_t inputCount;
    const void* const* inputDescs;
    int32_t outputCount;
    const void* const* outputDescs;
};

extern "C" {

void* CreateModelManager();
void DestroyModelManager(void* manager);

int LoadModelFromModelDescriptions(void* manager, const ModelDescription* models, int count);
int UnloadModel(void* manager);

ModelTensorInfo* GetModelTensorInfo(void* manager, const char* name);
void ReleaseModelTensorInfo(ModelTensorInfo* info);

void* CreateTensorBuffer(const void* descriptor);
void* GetRawBuffer(void* tensor);
int GetBufferSize(void* tensor);
void DestroyTensorBuffer(void* tensor);

int RunModel(void* manager, void* const* inputs, int inputCount, void* const* outputs, int outputCount, int timeoutMs,
             const char* name);
}
