// Preloaded into the tests that run under an emulator which cannot run threads (scripts/test-aarch64). There a test
// that starts a thread would wait for ever; with this it stops at once and says why. Such tests carry the ctest
// label `threads`, which keeps them out of that run.

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int pthread_create(pthread_t* /*thread*/, const pthread_attr_t* /*attributes*/, void* (* /*start*/)(void*),
                              void* /*argument*/) noexcept {
    constexpr char kMessage[] = "this test starts a thread, which the emulator cannot run: label it threads\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::_Exit(EXIT_FAILURE);
}
