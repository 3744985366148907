#pragma once

#include <sched.h>

#include <cstdint>
#include <vector>

namespace DodazOreduz::Speech::Utils {

// The slow cores are those that publish the smallest capacity; all others are fast.
enum class CpusType { kSlow = 0, kFast = 1 };

// The cores of the type, given the capacity of each core.
cpu_set_t SelectCpus(CpusType type, const std::vector<uint32_t>& capacities);

// The same for this machine. Returns 0, or -1 if a core's capacity cannot be read.
int FindCpusWithCapacity(CpusType type, cpu_set_t& cpus);

// Sets the calling thread's affinity. A failure, such as there being no fast core, is logged and changes nothing.
class SchedUtils {
public:
    static void BindFastCpus();
    static void BindSlowCpus();
    static void UnbindCpus();
};

}  // namespace DodazOreduz::Speech::Utils
