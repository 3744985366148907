#pragma once

#include <cstdint>
#include <memory>

#include "compute/npu_nnet_computer.h"

namespace DodazOreduz::Speech::Asr {

// Hands out the NPU executors of the process. Any thread may ask.
//
// The pool keeps an executor until it has given its id back, so an owner may drop one that is still at work.
// When the library is unloaded, the pool ends the executors that are left and waits for their threads.
class AsrNnetComputerClient {
public:
    static constexpr size_t kMaxComputers = 30;

    // A new executor with the lowest free id; empty while all are taken.
    static std::shared_ptr<Utils::NpuNnetComputer> AllocInst();
};

// Empties an executor's slot in the pool.
class AsrNnetComputeListener : public Utils::NpuNetComputerListener {
public:
    void ReleaseInst(uint32_t id) override;
};

}  // namespace DodazOreduz::Speech::Asr
