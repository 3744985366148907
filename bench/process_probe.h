#pragma once

// What the soak watches of its own process.

#include <cstddef>
#include <string>

namespace DodazOreduz::Soak {

struct ProcessCounts {
    size_t threads = 0;      // Entries of /proc/self/task.
    size_t descriptors = 0;  // Entries of /proc/self/fd.
    size_t rssBytes = 0;     // Resident memory.
    size_t heapBytes = 0;    // What malloc has handed out and not had back.
};

ProcessCounts CountProcess();

// CPU time that the whole process has used, all threads together.
double ProcessCpuSeconds();

std::string Mib(size_t bytes);

// A sanitizer's allocator keeps freed memory back and answers no malloc statistics, so memory is not compared there;
// the address sanitizer's own leak check covers it at exit.
constexpr bool kMemoryIsComparable =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace DodazOreduz::Soak
