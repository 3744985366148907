#include "utils/memory_optimizer.h"

#include <malloc.h>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "MemoryOpt";

// Returns 0 on success.
int PurgeAllocator() {
#if defined(__GLIBC__)
    // glibc has no purge request. Its trim cannot fail: the result only tells whether there was anything to free.
    malloc_trim(0);
    return 0;
#else
    constexpr int kFlushThreadCache = -1002;
    return mallopt(kFlushThreadCache, 0);
#endif
}

}  // namespace

void MemoryOptimizer::ForcePurgeThreadCache() {
    ASR_LOGI("force to purge dirty memory");
    if (PurgeAllocator() != 0) {
        ASR_LOGW("purge failed");
    }
}

}  // namespace DodazOreduz::Speech::Utils
