/*
 * Waits on a semaphore for a relative time by turning it into the absolute CLOCK_REALTIME deadline
 * that sem_timedwait expects.
 */
#include "utils/sem_util.h"

#include <ctime>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "SemUtil";
constexpr uint32_t kMsPerSecond = 1000;
constexpr long kNsPerMs = 1'000'000;
constexpr long kNsPerSecond = 1'000'000'000;

}  // namespace

int SemUtil::SemTimedWaitMs(sem_t& semaphore, uint32_t milliseconds) {
    timespec deadline{};
    if (clock_gettime(CLOCK_REALTIME, &deadline) != 0) {
        ASR_LOGE("clock get time failed");
        return -1;
    }
    // The sum is below 2e9, so it fits a 32-bit long. For 1500 ms at 0.7 s past a second it is
    // 1.2e9: one second is carried and tv_nsec becomes 200,000,000.
    const long nanoseconds = deadline.tv_nsec + static_cast<long>(milliseconds % kMsPerSecond) * kNsPerMs;
    deadline.tv_sec += milliseconds / kMsPerSecond + nanoseconds / kNsPerSecond;
    deadline.tv_nsec = nanoseconds % kNsPerSecond;
    return sem_timedwait(&semaphore, &deadline);
}

}  // namespace DodazOreduz::Speech::Utils
