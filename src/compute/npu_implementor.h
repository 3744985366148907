#pragma once

#include "compute/nnet_computer.h"

namespace DodazOreduz::Speech::Utils {

// One way to reach the NPU. It has no lock: the executor runs one of its operations at a time.
// Results are kNnetSuccess or kNnetFailure unless stated. Both loads succeed at once if there is nothing left to do.
class INpuImplementor {
public:
    // The owner calls UnloadNpu first.
    virtual ~INpuImplementor() = default;

    virtual int LoadLibrary() = 0;

    // Loads the model and makes its tensors. A failure leaves nothing behind.
    virtual int LoadNpu() = 0;

    // Each input must have exactly its tensor's size. One without a buffer gives kNnetNullInput.
    virtual int AcceptInput(const NnetTensors& inputs) = 0;

    // Returns the runtime's own code.
    virtual int RunNpu() = 0;

    virtual int GetOutput(NnetTensors& outputs) = 0;
    virtual void UnloadNpu() = 0;
    virtual void UnloadLibrary() = 0;
};

}  // namespace DodazOreduz::Speech::Utils
