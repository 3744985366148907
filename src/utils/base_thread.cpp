/*
 * Runs an object's virtual Run on a POSIX thread of its own, with one mutex guarding the handle
 * and the started flag.
 */
#include "utils/base_thread.h"

#include "utils/auto_lock.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "BaseThread";

}  // namespace

BaseThread::~BaseThread() {
    if (IsStarted()) {
        pthread_detach(mThread);
    }
    pthread_mutex_destroy(&mMutex);
}

void BaseThread::Start() {
    // Held across pthread_create, so a Run that calls Gettid at once waits until mThread is
    // stored.
    const AutoLock lock(&mMutex);
    if (pthread_create(&mThread, nullptr, RunInThread, this) != 0) {
        ASR_LOGE("create thread failed");
        return;
    }
    mStarted = true;
}

void BaseThread::Join() {
    pthread_t thread{};
    {
        const AutoLock lock(&mMutex);
        if (!mStarted || pthread_equal(mThread, pthread_self()) != 0) {
            return;
        }
        thread = mThread;
        // Clearing the flag under the lock leaves one caller to join; the wait comes after
        // unlocking, so Run can still call IsStarted.
        mStarted = false;
    }
    pthread_join(thread, nullptr);
}

bool BaseThread::IsStarted() const {
    const AutoLock lock(&mMutex);
    return mStarted;
}

uint32_t BaseThread::Gettid() const {
    const AutoLock lock(&mMutex);
    return static_cast<uint32_t>(mThread);
}

void* BaseThread::RunInThread(void* self) {
    static_cast<BaseThread*>(self)->Run();
    return nullptr;
}

}  // namespace DodazOreduz::Speech::Utils
