#pragma once

// Logging through the platform's log service, from any thread.
//
//     constexpr char kLogTag[] = "FileUtil";  // once in each source file
//     ASR_LOGE("real path error: %{public}d", errno);
//
// Every conversion is written "%{public}"; a format that does not fit its arguments does not compile.

#include "utils/log_format.h"
#include "zemta_log.h"

namespace DodazOreduz::Speech::Utils {

inline constexpr int kLogType = 3;
inline constexpr unsigned kLogDomain = 0xD002561;

}  // namespace DodazOreduz::Speech::Utils

#define ASR_LOGI(...) ASR_LOG(kZemtaInfo, kLogTag, __VA_ARGS__)
#define ASR_LOGW(...) ASR_LOG(kZemtaWarning, kLogTag, __VA_ARGS__)
#define ASR_LOGE(...) ASR_LOG(kZemtaError, kLogTag, __VA_ARGS__)

// The general form, for a line with a tag of its own.
#define ASR_LOG(level, tag, format, ...)                                                                               \
    do {                                                                                                               \
        namespace asrLog = ::DodazOreduz::Speech::Utils;                                                               \
        static_assert(decltype(asrLog::LogFormat::ArgumentsOf(__VA_ARGS__))::Fit(format),                              \
                      "the log format does not fit its arguments");                                                    \
        static const char asrLogEntry[] ASR_LOG_SECTION = "%{public}s<%{public}d>: " format;                           \
        ZemtaPrintDict(asrLog::kLogType, level, asrLog::kLogDomain, tag, asrLogEntry, asrLogEntry, __func__, __LINE__, \
                       ##__VA_ARGS__);                                                                                 \
    } while (false)

// Only the platform's toolchain collects the formats in their section: GCC cannot mix the statics of inline and
// ordinary functions in one.
#if defined(__clang__)
#define ASR_LOG_SECTION __attribute__((section("_zemta_")))
#else
#define ASR_LOG_SECTION
#endif
