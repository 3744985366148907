#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "compute/nn_computer.h"
#include "compute/nnet_computer.h"

namespace DodazOreduz::Speech::Utils {

// Runs the small GRU keyword network on the CPU; NnetDecodeMode tells its inputs and outputs. The first output is
// the two raw scores. Calls from several threads are serialised, and the time-outs are ignored.
class GruCpuComputer : public INnetComputer {
public:
    GruCpuComputer();
    ~GruCpuComputer() override;

    // Loads the model. Returns 6 if there is no such file, and 1 if it is no model.
    int Init(const ComputerConfig& config) override;

    // An input that is too short replaces only the start of the previous one; one that is too long gives 1.
    int Compute(const NnetTensors& inputs, NnetTensors& outputs, int runTimeoutMs, int loadTimeoutMs) override;

    void UnInit() override {}

private:
    bool IsStreaming() const { return mMode != kDecodeWholeWindow; }
    bool LoadNnetModel(const std::string& path, NNComputer& network);
    int CheckParams(const NnetTensors& inputs) const;
    void AcceptInput(const NnetTensors& inputs);
    int GetOutput(NnetTensors& outputs) const;

    std::mutex mMutex;
    NnetDecodeMode mMode = kDecodeWholeWindow;
    E2eModule mModule;
    std::shared_ptr<NNComputer> mNetwork;  // set by a successful Init
};

}  // namespace DodazOreduz::Speech::Utils
