#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "dodaz_asr/asr_engine_listener.h"

namespace DodazOreduz::Testing {

struct Event {
    int type = 0;  // An EngineEvent, or a HostCode behind the exported functions.
    int param1 = 0;
    int param2 = 0;
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const Event& event);

// A host's listener that keeps what it hears.
class EventRecorder : public Speech::Asr::AsrEngineListener {
public:
    using Hook = std::function<void(const Event&)>;

    void Notify(int event, int param1, int param2, const std::string& text) override;

    // Runs inside Notify, after the event is recorded. It may block, or call the engine.
    void SetHook(Hook hook);

    // The next event of one of the types, after the one that the last wait returned.
    // Throws, which fails the test, if none has come by the deadline.
    Event WaitForAny(std::initializer_list<int> types, std::chrono::seconds deadline = std::chrono::seconds(120));
    Event WaitFor(int type) { return WaitForAny({type}); }

    // All events so far; those of one type; the types of all but the `ignored` ones.
    std::vector<Event> Events() const;
    std::vector<Event> Events(int type) const;
    std::vector<int> Types(std::initializer_list<int> ignored = {}) const;

    void Clear();

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Event> mEvents;
    size_t mWaitedPast = 0;
    Hook mHook;
};

}  // namespace DodazOreduz::Testing
