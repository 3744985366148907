#pragma once

#include <utility>

namespace DodazOreduz::Speech::Utils {

// Runs an action, which must not throw, when it leaves its scope, unless it was dismissed.
template <typename Action>
class ScopeGuard {
public:
    explicit ScopeGuard(Action action) : mAction(std::move(action)) {}

    ~ScopeGuard() {
        if (mArmed) {
            mAction();
        }
    }

    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void Dismiss() { mArmed = false; }

private:
    Action mAction;
    bool mArmed = true;
};

}  // namespace DodazOreduz::Speech::Utils
