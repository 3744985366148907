#pragma once

#include <pthread.h>

#include <cstdint>

namespace DodazOreduz::Speech::Utils {

// An object with a thread that executes its Run. The owner makes Run return before the object goes away:
// the destructor only detaches a thread that was not joined.
class BaseThread {
public:
    BaseThread() = default;
    virtual ~BaseThread();
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // A failure is logged and leaves IsStarted false.
    void Start();

    // Waits for Run to return. Does nothing without a thread, or on the thread itself.
    void Join();

    // True from a successful Start until Join.
    bool IsStarted() const;

    // The low 32 bits of the thread's handle, for log lines.
    uint32_t Gettid() const;

protected:
    virtual void Run() = 0;

private:
    static void* RunInThread(void* self);

    pthread_t mThread{};
    bool mStarted = false;
    mutable pthread_mutex_t mMutex = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace DodazOreduz::Speech::Utils
