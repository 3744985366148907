#pragma once

#include <semaphore.h>

#include <cstdint>

namespace DodazOreduz::Speech::Utils {

class SemUtil {
public:
    // 0 when the semaphore was taken, -1 on a time-out or an interruption. The deadline is wall-clock time.
    static int SemTimedWaitMs(sem_t& semaphore, uint32_t milliseconds);
};

}  // namespace DodazOreduz::Speech::Utils
