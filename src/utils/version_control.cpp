/*
 * Reads the version record at the end of a model file, copies it to the files of a graph set, and
 * checks whether files belong together. Everything rests on GetModelVersion, which looks at the
 * last bytes of a file only. AddModelVersion takes the model's record from it and appends that to
 * each target, and CheckModelVersion later compares the records read back. Nothing is cached, so
 * each call reads the files anew.
 */
#include "utils/version_control.h"

#include <fcntl.h>

#include <algorithm>
#include <fstream>

#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/unique_fd.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "VersionControl";

// The last `count` bytes, or all of a shorter file; empty if they cannot be read.
std::string ReadTail(int fd, size_t count) {
    // Something that cannot seek, such as a pipe, counts as size 0 and gives an empty tail.
    const off_t size = std::max<off_t>(lseek(fd, 0, SEEK_END), 0);
    std::string tail(std::min<uint64_t>(size, count), '\0');
    const auto wanted = static_cast<ssize_t>(tail.size());
    // Reads at an explicit offset, so the position that lseek left at the end does not matter: for
    // 1000 bytes and a count of 128 it starts at 872. A short read counts as a failure.
    return pread(fd, tail.data(), tail.size(), size - wanted) == wanted ? tail : "";
}

}  // namespace

bool VersionControl::GetModelVersion(const std::string& path, std::string& version) const {
    const std::string realPath = FileUtil::GetRealPath(path);
    if (realPath.empty()) {
        ASR_LOGE("path error");
        return false;
    }
    // O_NONBLOCK keeps open from hanging on a FIFO that has no writer.
    const UniqueFd file(open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) {
        ASR_LOGE("model cannot open");
        return false;
    }
    const std::string tail = ReadTail(file.Get(), kMaxRecordBytes);
    // The last "<" counts, so of several appended records the newest is found. A record longer
    // than kMaxRecordBytes has its tag outside the tail and is missed.
    const size_t start = tail.rfind('<');
    if (start == std::string::npos) {
        ASR_LOGE("cannot find version info");
        return false;
    }

    // From here on a failure leaves `version` empty; the failures above leave the caller's string
    // alone.
    version.clear();
    if (tail.compare(start, kTag.size(), kTag) != 0) {
        ASR_LOGE("can't find version info");
        return false;
    }
    version = &tail[start];  // A NUL byte ends it.
    ASR_LOGI("get_model_version exit version: %{public}s", version.c_str());
    return true;
}

bool VersionControl::AddSingleModelVersion(const std::string& path, const std::string& version,
                                           bool lineFeedFirst) const {
    // Opening for append would create a missing file, so existence is checked first.
    if (!FileUtil::FileExist(path.c_str())) {
        ASR_LOGE("files is not exist");
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        ASR_LOGE("model cannot open");
        return false;
    }
    file << (lineFeedFirst ? "\n" : "") << version;
    // Buffered data may be written only now, so the stream is tested again after closing.
    file.close();
    if (!file) {
        ASR_LOGE("write version failed");
        return false;
    }
    return true;
}

bool VersionControl::AddModelVersion(const std::string& modelPath, const std::string& graphPath,
                                     const std::string& wordsPath, const std::string& wordsConfigPath,
                                     const std::string& wordToPhonePath) const {
    const struct {
        const std::string& path;
        bool lineFeedFirst;
        const char* name;
    } targets[] = {
        {graphPath, true, "fst"},
        {wordsPath, false, "vocab"},
        {wordsConfigPath, false, "cfg"},
        {wordToPhonePath, true, "w2p"},
    };
    const auto exists = [](const auto& target) { return FileUtil::FileExist(target.path.c_str()); };
    // All five paths are checked before the first write, so a wrong path leaves every target
    // untouched.
    if (!FileUtil::FileExist(modelPath.c_str()) || !std::all_of(std::begin(targets), std::end(targets), exists)) {
        ASR_LOGE("path is invalid, files are not exist");
        return false;
    }
    std::string version;
    if (!GetModelVersion(modelPath, version)) {
        ASR_LOGE("fail to get model version");
        return false;
    }
    for (const auto& target : targets) {
        if (!AddSingleModelVersion(target.path, version, target.lineFeedFirst)) {
            ASR_LOGE("fail to add %{public}s version", target.name);
            return false;
        }
    }
    return true;
}

// The first problem decides the result: if the graph differs, the tree is not read. `paths.tree`
// matters only with `checkTree`.
VersionControl::CheckResult VersionControl::CheckModelVersion(const ModelPath& paths, bool checkTree) const {
    std::string modelVersion;
    if (!GetModelVersion(paths.acoustic, modelVersion)) {
        ASR_LOGE("fail to get acoustic model version");
        return kUnreadable;
    }
    std::string version;
    if (!GetModelVersion(paths.graph, version)) {
        ASR_LOGE("fail to get fst version");
        return kUnreadable;
    }
    // The records are compared byte for byte up to a NUL, so a trailing line feed in just one of
    // them is a difference.
    if (version != modelVersion) {
        ASR_LOGE("model version does not match, need update");
        return kGraphDiffers;
    }
    if (!checkTree) {
        return kMatch;
    }
    if (!GetModelVersion(paths.tree, version)) {
        ASR_LOGE("check tree fail, can't get tree version");
        return kUnreadable;
    }
    if (version != modelVersion) {
        ASR_LOGE("check tree fail, tree version does not match");
        return kTreeDiffers;
    }
    return kMatch;
}

}  // namespace DodazOreduz::Speech::Utils
