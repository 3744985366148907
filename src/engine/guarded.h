#pragma once

namespace DodazOreduz::Speech::Asr {

// Logs the exception that is being handled, as "`what`, json logic error" for instance.
void LogCurrentException(const char* what) noexcept;

// Runs `work` and lets no exception out; false if there was one.
template <typename Work>
bool Guarded(const char* what, Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        LogCurrentException(what);
        return false;
    }
}

// The result of `work`, or `failure` if it throws.
template <typename Result, typename Work>
Result GuardedOr(const char* what, Result failure, Work&& work) noexcept {
    Guarded(what, [&] { failure = work(); });
    return failure;
}

}  // namespace DodazOreduz::Speech::Asr
