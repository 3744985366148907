/*
 * Reads the process's own thread, descriptor and memory figures from /proc/self and malloc, and
 * its CPU time from the process clock, so that a caller can compare two moments of one run.
 */
#include "process_probe.h"

#include <malloc.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace DodazOreduz::Soak {
namespace {

// An error ends the loop with the count so far, so a folder that cannot be opened gives 0.
size_t CountEntries(const char* folder) {
    size_t count = 0;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        ++count;
    }
    return count;
}

// The second figure of statm is the resident size in pages: 1000 pages of 4096 bytes give
// 4,096,000.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

ProcessCounts CountProcess() {
    ProcessCounts counts;
    counts.threads = CountEntries("/proc/self/task");
    // The iterator holds one descriptor of its own while it counts.
    counts.descriptors = CountEntries("/proc/self/fd") - 1;
    counts.rssBytes = ResidentBytes();
    if constexpr (kMemoryIsComparable) {
        // Blocks that malloc maps on their own count in hblkhd and not in uordblks, hence the sum.
        const struct mallinfo2 heap = mallinfo2();
        counts.heapBytes = heap.uordblks + heap.hblkhd;
    }
    return counts;
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string Mib(size_t bytes) {
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << static_cast<double>(bytes) / (1 << 20) << " MiB";
    return text.str();
}

}  // namespace DodazOreduz::Soak
