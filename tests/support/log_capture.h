#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zemta_log_sink.h"

namespace DodazOreduz::Testing {

// Collects the log lines of all levels and threads while it lives.
// It sees the modules linked into the test, not those inside libdodaz_asr.so.
class LogCapture : private ZemtaLogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;

    // The number of lines that hold `text`.
    size_t Count(std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }

    // False if fewer than `count` lines hold `text` when the deadline has passed.
    bool WaitFor(std::string_view text, size_t count = 1,
                 std::chrono::seconds deadline = std::chrono::seconds(60)) const;

private:
    void OnLine(int level, const std::string& line) override;
    size_t CountLocked(std::string_view text) const;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::string> mLines;
    ZemtaLogSink* mPrevious;
};

}  // namespace DodazOreduz::Testing
