#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace DodazOreduz::Testing {

// Sets an environment variable, or unsets it for a null value, while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) {
            mOld = old;
        }
        Set(value);
    }

    ~ScopedEnv() { Set(mOld ? mOld->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* value) const { value != nullptr ? setenv(mName, value, 1) : unsetenv(mName); }

    const char* mName;
    std::optional<std::string> mOld;
};

// A value for DODAZ_ASR_RESOURCE_KEY: the key and IV of the CBC example in NIST SP 800-38A, F.2.1.
inline constexpr char kTestResourceKey[] =
    "2b7e151628aed2a6abf7158809cf4f3c"
    "000102030405060708090a0b0c0d0e0f";

}  // namespace DodazOreduz::Testing
