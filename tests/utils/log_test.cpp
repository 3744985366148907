/*
 * Pins the shape of a log line, the arguments that a format accepts, which is settled at compile
 * time, and the levels that each setting lets through, each tried in a process of its own.
 */
#include "utils/log.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "support/log_capture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

// The log macros find the tag by this name where they are used.
constexpr char kLogTag[] = "Tag";

static_assert(
    LogFormat::Arguments<int, const char*, size_t, float>::Fit("%{public}d %{public}s, %{public}zu of %{public}.2f"));
// A std::string is refused for a text mark, unlike const char*.
static_assert(!LogFormat::Arguments<std::string>::Fit("%{public}s"));
static_assert(!LogFormat::Arguments<double>::Fit("%{public}d"));
static_assert(!LogFormat::Arguments<int>::Fit("%{public}d %{public}d"));

TEST(Log, LineHoldsLevelTagFunctionAndArguments) {
    const Testing::LogCapture log;
    ASR_LOGW("%{public}s has %{public}d\n", "{public}", 3);
    // The braces of the argument survive: only the marks in the format are taken out.
    EXPECT_THAT(log.Lines(), ElementsAre(MatchesRegex(R"(W Tag TestBody<[0-9]+>: \{public\} has 3)")));
}

TEST(LogDeathTest, EnvironmentChoosesWhatReachesStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // The setting is read once in a process.
    const auto logAllLevels = [](const char* setting) {
        setenv("DODAZ_ASR_LOG", setting, 1);
        ASR_LOGI("one");
        ASR_LOGW("two");
        ASR_LOGE("three");
        std::_Exit(0);
    };
    EXPECT_EXIT(logAllLevels("info"), testing::ExitedWithCode(0), "^I .*one\nW .*two\nE .*three\n$");
    EXPECT_EXIT(logAllLevels(""), testing::ExitedWithCode(0), "^W .*two\nE .*three\n$");
    EXPECT_EXIT(logAllLevels("error"), testing::ExitedWithCode(0), "^E .*three\n$");
    EXPECT_EXIT(logAllLevels("off"), testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
