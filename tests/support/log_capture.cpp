/*
 * Takes the place of the current log sink, stores each line it is handed, and lets a test read,
 * count or await lines from another thread, with one mutex over the list.
 */
#include "support/log_capture.h"

#include <algorithm>

namespace DodazOreduz::Testing {

LogCapture::LogCapture() : mPrevious(ZemtaSetLogSink(this)) {}

LogCapture::~LogCapture() {
    // Captures that nest must end in reverse order, or a sink that is already gone is put back.
    ZemtaSetLogSink(mPrevious);
}

std::vector<std::string> LogCapture::Lines() const {
    const std::lock_guard lock(mMutex);
    return mLines;
}

size_t LogCapture::Count(std::string_view text) const {
    const std::lock_guard lock(mMutex);
    return CountLocked(text);
}

bool LogCapture::WaitFor(std::string_view text, size_t count, std::chrono::seconds deadline) const {
    std::unique_lock lock(mMutex);
    // Lines stored before the call count too, since the predicate goes through the whole list.
    return mChanged.wait_for(lock, deadline, [&] { return CountLocked(text) >= count; });
}

void LogCapture::OnLine(int /*level*/, const std::string& line) {
    const std::lock_guard lock(mMutex);
    mLines.push_back(line);
    mChanged.notify_all();
}

size_t LogCapture::CountLocked(std::string_view text) const {
    return std::count_if(mLines.begin(), mLines.end(),
                         [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace DodazOreduz::Testing
