#pragma once

#include <cstdint>
#include <string>

namespace DodazOreduz::Soak {

struct StreamOptions {
    int scene = 401;
    double hours = 8.0;
    uint32_t seed = 1;
    bool checkGrowth = true;  // Compare the early and late cost and memory.
};

struct CycleOptions {
    int cycles = 2000;
    int threads = 4;
    uint32_t seed = 1;
    int deadlineSeconds = 120;  // The longest that any one call may take before the run counts as hung.
};

// Each prints its figures and returns 0 if all went well.
int RunStream(const StreamOptions& options);
int RunCycles(const CycleOptions& options);

}  // namespace DodazOreduz::Soak
