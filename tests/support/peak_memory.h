#pragma once

#include <sys/resource.h>

namespace DodazOreduz::Testing {

// The most memory that the process has held resident so far, in MiB.
inline double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace DodazOreduz::Testing
