/*
 * Records events under a mutex as they come in, and lets a test wait for the next one of a given
 * type. Notify appends an event and wakes the waiting threads, while WaitForAny moves the position
 * mWaitedPast through the same vector. Waiting therefore removes nothing, and the functions that
 * return copies still show events already waited for.
 */
#include "support/event_recorder.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace DodazOreduz::Testing {
namespace {

bool IsOneOf(int type, std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << event.type << '(' << event.param1 << ", " << event.param2 << ')' << event.text;
}

void EventRecorder::Notify(int event, int param1, int param2, const std::string& text) {
    const Event heard{event, param1, param2, text};
    std::unique_lock lock(mMutex);
    mEvents.push_back(heard);
    mChanged.notify_all();
    // The hook is copied and runs after the unlock, so it can call the recorder itself; under the
    // lock a call to Events would deadlock. SetHook may replace mHook meanwhile without disturbing
    // the running copy.
    const Hook hook = mHook;
    lock.unlock();
    if (hook) {
        hook(heard);
    }
}

void EventRecorder::SetHook(Hook hook) {
    const std::lock_guard lock(mMutex);
    mHook = std::move(hook);
}

Event EventRecorder::WaitForAny(std::initializer_list<int> types, std::chrono::seconds deadline) {
    std::unique_lock lock(mMutex);
    // Runs with the lock held, and steps past the events it looks at whether they match or not.
    // After 1, 2, 3 have come, a wait for 3 leaves that 2 behind, and a later wait for 2 needs a
    // new one.
    const auto found = [&] {
        while (mWaitedPast < mEvents.size()) {
            if (IsOneOf(mEvents[mWaitedPast++].type, types)) {
                return true;
            }
        }
        return false;
    };
    if (mChanged.wait_for(lock, deadline, found)) {
        return mEvents[mWaitedPast - 1];
    }
    std::ostringstream message;
    message << "no event " << *types.begin() << " came; heard:";
    for (const Event& event : mEvents) {
        message << ' ' << event;
    }
    throw std::runtime_error(message.str());
}

std::vector<Event> EventRecorder::Events() const {
    const std::lock_guard lock(mMutex);
    return mEvents;
}

std::vector<Event> EventRecorder::Events(int type) const {
    // The other overload takes the lock and returns a copy. Locking here as well would deadlock,
    // as std::mutex is not recursive.
    std::vector<Event> events = Events();
    events.erase(std::remove_if(events.begin(), events.end(), [type](const Event& e) { return e.type != type; }),
                 events.end());
    return events;
}

std::vector<int> EventRecorder::Types(std::initializer_list<int> ignored) const {
    std::vector<int> types;
    for (const Event& event : Events()) {
        if (!IsOneOf(event.type, ignored)) {
            types.push_back(event.type);
        }
    }
    return types;
}

void EventRecorder::Clear() {
    const std::lock_guard lock(mMutex);
    mEvents.clear();
    // Left at its old value, the position would skip new events until there were more of them than
    // before.
    mWaitedPast = 0;
}

}  // namespace DodazOreduz::Testing
