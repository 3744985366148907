#pragma once

#include <pthread.h>

namespace DodazOreduz::Speech::Utils {

// Holds a POSIX mutex for its scope. A null mutex is neither locked nor unlocked.
class AutoLock {
public:
    explicit AutoLock(pthread_mutex_t* mutex) : mMutex(mutex) {
        if (mMutex != nullptr) {
            pthread_mutex_lock(mMutex);
        }
    }

    ~AutoLock() {
        if (mMutex != nullptr) {
            pthread_mutex_unlock(mMutex);
        }
    }

    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    pthread_mutex_t* mMutex;
};

}  // namespace DodazOreduz::Speech::Utils
