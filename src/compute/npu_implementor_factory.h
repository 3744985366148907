#pragma once

#include <memory>

#include "compute/npu_implementor.h"

namespace DodazOreduz::Speech::Utils {

class NpuImplementorFactory {
public:
    // The back end that implementor_type_ names, with its library still closed; empty for an unknown type.
    static std::shared_ptr<INpuImplementor> CreateNpuImplementor(const ComputerConfig& config);
};

}  // namespace DodazOreduz::Speech::Utils
