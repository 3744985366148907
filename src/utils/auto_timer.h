#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace DodazOreduz::Speech::Utils {

// A stopwatch on the monotonic clock that runs from construction or Reset. Reading it does not stop it.
class AutoTimer {
public:
    AutoTimer() = default;
    explicit AutoTimer(std::string name) : mName(std::move(name)) {}

    void Reset() {
        mStart = Clock::now();
        mAutoPrint = true;
    }

    int64_t TimeElapseUs() {
        mAutoPrint = false;
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mStart).count();
    }

    int64_t TimeElapseMs() { return TimeElapseUs() / 1000; }

    // Timings are not logged: this only marks the timer as read.
    void PrintTimeElapse(const std::string& /*label*/) { mAutoPrint = false; }

private:
    using Clock = std::chrono::steady_clock;

    std::string mName;
    Clock::time_point mStart = Clock::now();
    bool mAutoPrint = true;
};

}  // namespace DodazOreduz::Speech::Utils
