#pragma once

#include <memory>

#include "compute/nnet_computer.h"

namespace DodazOreduz::Speech::Asr {

enum class NnetComputeType : int {
    kNpu = 0,  // from a process-wide pool of 30
    kCpu = 1,  // known, but there is no such executor
    kGruCpu = 3,
};

class AsrNnetComputerFactory {
public:
    // An executor that still needs its Init, or an empty pointer. Any thread may ask.
    static std::shared_ptr<Utils::INnetComputer> CreateAsrNnetComputer(NnetComputeType type);
};

}  // namespace DodazOreduz::Speech::Asr
