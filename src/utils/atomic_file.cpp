/*
 * Replaces a file's content in one step: the bytes go to a new temporary file, are synced, and
 * only then take over the target's name by rename. Each step runs only if those before it
 * succeeded; otherwise the failure is logged and false returned.
 */
#include "utils/atomic_file.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "utils/log.h"
#include "utils/unique_fd.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "FileUtil";
constexpr mode_t kFileMode = 0666;  // Less the umask.

// Makes a file that no other thread or process has; -1 on failure.
int CreateBeside(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    do {
        // For path "a", process 12 and serial 0 this is "a.12-0.tmp", in the target's directory
        // because rename cannot cross file systems.
        temporary = path + "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    } while (fd < 0 && errno == EEXIST);
    return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // May take fewer bytes than asked, hence the loop.
        const ssize_t count = TEMP_FAILURE_RETRY(write(fd, bytes.data(), bytes.size()));
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(count);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary;
    UniqueFd file(CreateBeside(path, temporary));
    if (!file) {
        ASR_LOGE("cannot create %{public}s: error %{public}d", path.c_str(), errno);
        return false;
    }
    // The sync must precede the rename, or a power cut could leave the new name on missing data.
    if (!WriteAll(file.Get(), bytes) || fdatasync(file.Get()) != 0 || !file.Close() ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        ASR_LOGE("cannot write %{public}s: error %{public}d", path.c_str(), errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Utils
