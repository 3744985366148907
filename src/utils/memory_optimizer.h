#pragma once

namespace DodazOreduz::Speech::Utils {

class MemoryOptimizer {
public:
    // Asks the allocator to hand the memory it has cached back to the system.
    static void ForcePurgeThreadCache();
};

}  // namespace DodazOreduz::Speech::Utils
