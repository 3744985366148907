// Writes the log to standard error. DODAZ_ASR_LOG=info|warning|error|off sets how much; the default is warning.

#include "zemta_log.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "zemta_log_sink.h"

namespace {

constexpr size_t kMaxFormatBytes = 1024;
constexpr size_t kMaxLineBytes = 4096;

// Held while a line is delivered and while the sink is exchanged, so a returned sink has finished
// its last OnLine. OnLine must not log or set a sink itself: the mutex is not recursive.
std::mutex gSinkMutex;
std::atomic<ZemtaLogSink*> gSink{nullptr};

int LowestPrintedLevel() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the library never changes the environment.
    const char* setting = std::getenv("DODAZ_ASR_LOG");
    const std::string_view name = setting != nullptr ? setting : "";
    if (name == "info") {
        return kZemtaInfo;
    }
    if (name == "error") {
        return kZemtaError;
    }
    return name == "off" ? INT_MAX : kZemtaWarning;
}

char LevelLetter(int level) {
    if (level >= kZemtaError) {
        return 'E';
    }
    return level == kZemtaWarning ? 'W' : 'I';
}

// Turns "%{public}s" into "%s", which vsnprintf understands. A format beyond 1023 characters is
// cut to leave room for the terminator.
void DropPrivacyMarks(std::string_view format, char (&plain)[kMaxFormatBytes]) {
    constexpr std::string_view kMark = "{public}";
    size_t size = 0;
    while (!format.empty() && size + 1 < kMaxFormatBytes) {
        const char next = format.front();
        plain[size++] = next;
        format.remove_prefix(1);
        if (next == '%' && format.substr(0, kMark.size()) == kMark) {
            format.remove_prefix(kMark.size());
        }
    }
    plain[size] = '\0';
}

}  // namespace

ZemtaLogSink* ZemtaSetLogSink(ZemtaLogSink* sink) {
    const std::lock_guard lock(gSinkMutex);
    return gSink.exchange(sink);
}

// Allocates nothing, as it also reports that memory has run out.
int ZemtaPrintDict(int /*type*/, int level, unsigned /*domain*/, const char* tag, const char* /*entry*/,
                   const char* format, ...) {
    // Read once, on the first call; a later change of the variable has no effect.
    static const int lowestLevel = LowestPrintedLevel();
    if (level < lowestLevel && gSink.load() == nullptr) {
        return 0;
    }

    char plainFormat[kMaxFormatBytes];
    DropPrivacyMarks(format, plainFormat);

    char line[kMaxLineBytes];
    // The tag is cut at 64 characters, so the head takes at most 67 bytes.
    const int head = std::snprintf(line, sizeof line, "%c %.64s ", LevelLetter(level), tag);
    va_list args;
    va_start(args, format);
    const int body = std::vsnprintf(line + head, sizeof line - head, plainFormat, args);
    va_end(args);
    // vsnprintf returns the uncut length, or a negative value on an error. With a head of 10 and a
    // body of 5000 the size becomes 4095, not 5010.
    size_t size = std::min(static_cast<size_t>(head) + std::max(body, 0), sizeof line - 1);
    if (line[size - 1] == '\n') {
        --size;
    }

    const std::lock_guard lock(gSinkMutex);
    // The sink may have changed since the unlocked test above, so sink and level are both looked
    // at again.
    if (ZemtaLogSink* sink = gSink.load()) {
        sink->OnLine(level, std::string(line, size));
    } else if (level >= lowestLevel) {
        line[size] = '\n';
        std::fwrite(line, 1, size + 1, stderr);
    }
    return static_cast<int>(size);
}
