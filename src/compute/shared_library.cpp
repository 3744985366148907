#include "compute/shared_library.h"

#include <dlfcn.h>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {

void SharedLibrary::Closer::operator()(void* handle) const {
    dlclose(handle);
}

bool SharedLibrary::Open(const std::string& path, const char* failureText) {
    mMissingCount = 0;
    mHandle.reset(dlopen(path.c_str(), RTLD_LAZY));
    // NOLINTNEXTLINE(concurrency-mt-unsafe): dlerror keeps its text per thread on the platforms we run on.
    if (const char* reason = mHandle ? nullptr : dlerror()) {
        ASR_LOG(kZemtaError, mLogTag, "%{public}s: %{public}s", failureText, reason);
    }
    return IsOpen();
}

void* SharedLibrary::Find(const char* name) {
    dlerror();  // NOLINT(concurrency-mt-unsafe): per thread, as above.
    void* address = dlsym(mHandle.get(), name);
    if (address == nullptr) {
        const char* reason = dlerror();  // NOLINT(concurrency-mt-unsafe): per thread, as above.
        ASR_LOG(kZemtaError, mLogTag, "Npu load function failed: %{public}s", reason != nullptr ? reason : name);
        ++mMissingCount;
    }
    return address;
}

}  // namespace DodazOreduz::Speech::Utils
