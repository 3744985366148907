#pragma once

#include <memory>
#include <string>

namespace DodazOreduz::Speech::Utils {

// A platform library that is opened at run time, and closed at the latest with this object.
class SharedLibrary {
public:
    // Failures are logged under `logTag`, which must outlive the object.
    explicit SharedLibrary(const char* logTag) : mLogTag(logTag) {}

    bool IsOpen() const { return mHandle != nullptr; }

    // A failure is logged as `failureText` and the loader's reason.
    bool Open(const std::string& path, const char* failureText);
    void Close() { mHandle.reset(); }

    // Logs and counts a name that the library lacks, so that the caller can go on and have all of them reported.
    template <typename Function>
    void Resolve(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(Find(name));
    }

    // The names not found since Open.
    int MissingCount() const { return mMissingCount; }

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    void* Find(const char* name);

    const char* mLogTag;
    std::unique_ptr<void, Closer> mHandle;
    int mMissingCount = 0;
};

}  // namespace DodazOreduz::Speech::Utils
