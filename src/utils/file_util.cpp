#include "utils/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "utils/log.h"
#include "utils/unique_fd.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "FileUtil";
constexpr mode_t kFolderMode = 0770;
constexpr uint32_t kMaxDeleteDepth = 500;
constexpr uint32_t kMaxDeleteEntries = 10000;
constexpr size_t kCopyChunkBytes = 1024;

// Without O_NONBLOCK, opening a named pipe would wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;

// Whether the name is "." or "..", which stand for a folder itself or its parent.
bool IsDotName(std::string_view name) {
    return name == "." || name == "..";
}

// Whether the last component of the path is "." or "..".
bool EndsInDotComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return IsDotName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool DeleteEntry(const std::string& path, uint32_t depth) {
    if (path.size() >= PATH_MAX) {
        return false;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return true;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileUtil::DeleteDir(path.c_str(), depth);
    }
    // Devices, pipes and sockets are left alone.
    return !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) || unlink(path.c_str()) == 0;
}

bool DeleteEntries(const std::string& dir, uint32_t depth) {
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(dir.c_str()), closedir);
    if (!entries) {
        return false;
    }
    uint32_t count = 0;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): each call reads a stream of its own.
    while (const dirent* entry = readdir(entries.get())) {
        if (IsDotName(entry->d_name)) {
            continue;
        }
        if (!DeleteEntry(dir + "/" + entry->d_name, depth)) {
            return false;
        }
        if (count++ == kMaxDeleteEntries) {
            ASR_LOGW("files num is more than maximum: %{public}u, stop to delete dir", kMaxDeleteEntries);
            break;
        }
    }
    return true;
}

}  // namespace

bool FileUtil::FileExist(const char* path) {
    if (path == nullptr) {
        ASR_LOGE("file is nullptr");
        return false;
    }
    struct stat status {};
    return stat(path, &status) == 0;
}

bool FileUtil::FileExistNotEmpty(const char* path) {
    return GetFileSize(path) > 0;
}

uint64_t FileUtil::GetFileSize(const char* path) {
    if (path == nullptr) {
        ASR_LOGE("file is nullptr");
        return 0;
    }
    struct stat status {};
    if (stat(path, &status) != 0) {
        ASR_LOGE("get file status failed");
        return 0;
    }
    return status.st_size;
}

FileUtil::FileKind FileUtil::IsDir(const char* path) {
    if (path == nullptr) {
        ASR_LOGE("path is nullptr");
        return kOtherOrMissing;
    }
    struct stat status {};
    if (stat(path, &status) != 0) {
        ASR_LOGW("get file status failed");
        return kOtherOrMissing;
    }
    if (S_ISDIR(status.st_mode)) {
        return kDirectory;
    }
    return S_ISREG(status.st_mode) ? kRegularFile : kOtherOrMissing;
}

std::string FileUtil::GetRealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        ASR_LOGE("real path error: %{public}d", errno);
        return "";
    }
    std::string real = resolved;
    // The root ends in its slash already; as "//" it would be no prefix of the paths below it.
    if (IsDir(resolved) == kDirectory && real.back() != '/') {
        real += '/';
    }
    return real;
}

void FileUtil::GetCurrentDir(std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        ASR_LOGW("get current dir fail");
        return;
    }
    path.resize(slash);
}

std::string FileUtil::GetParentDirName(std::string path) {
    if (path.find('/') == std::string::npos) {
        return path;
    }
    if (path.back() == '/') {
        path.pop_back();
    }
    GetCurrentDir(path);
    return path;
}

bool FileUtil::CheckAndCreateDir(const std::string& path) {
    // Making it first leaves no gap in which another thread could.
    return mkdir(path.c_str(), kFolderMode) == 0 || FileExist(path.c_str());
}

bool FileUtil::CopyFile(const char* src, const char* dest) {
    if (src == nullptr || dest == nullptr) {
        ASR_LOGE("src or dest is nullptr");
        return false;
    }
    const Stream in(std::fopen(src, "re"), std::fclose);
    if (!in) {
        ASR_LOGE("open src file fail");
        return false;
    }
    const Stream out(std::fopen(dest, "w+e"), std::fclose);
    if (!out) {
        ASR_LOGE("open dest file fail");
        return false;
    }

    char chunk[kCopyChunkBytes];
    bool written = true;
    for (size_t size = 0; written && (size = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
        written = std::fwrite(chunk, 1, size, out.get()) == size;
    }
    if (!written || std::fflush(out.get()) != 0) {
        ASR_LOGE("write file error");
        return false;
    }
    if (std::ferror(in.get()) != 0) {
        ASR_LOGE("read file error");
        return false;
    }
    return true;
}

bool FileUtil::MoveFile(const char* src, const char* dest) {
    if (src == nullptr || dest == nullptr) {
        ASR_LOGE("src or dest is nullptr");
        return false;
    }
    return std::rename(src, dest) == 0;
}

void FileUtil::ClearDir(const std::string& dir) {
    if (!DeleteDir(dir.c_str(), 0)) {
        ASR_LOGE("delete dir files failed");
        return;
    }
    if (mkdir(dir.c_str(), kFolderMode) != 0) {
        ASR_LOGE("make dir failed");
    }
}

bool FileUtil::DeleteDir(const char* path, uint32_t depth) {
    if (!CheckDir(path, depth)) {
        return false;
    }
    // A link is removed like a file, even one to a folder: what it points to is not ours to delete. Slashes at the end
    // are dropped first, since with them the path would name the linked folder, not the link.
    std::string own = path;
    while (own.size() > 1 && own.back() == '/') {
        own.pop_back();
    }
    // "." and ".." name a folder by a path that may pass through a link: deleting it would enter the linked folder.
    if (EndsInDotComponent(own)) {
        ASR_LOGE("refusing to delete a path that ends in \".\" or \"..\"");
        return false;
    }
    struct stat status {};
    if (lstat(own.c_str(), &status) != 0) {
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlink(own.c_str()) == 0;
    }
    return DeleteEntries(own, depth) && rmdir(own.c_str()) == 0;
}

bool FileUtil::CheckDir(const char* path, uint32_t& depth) {
    ++depth;
    if (path == nullptr) {
        ASR_LOGE("path is nullptr");
        return false;
    }
    if (depth > kMaxDeleteDepth) {
        ASR_LOGE("number of recursions is more than maximum");
        return false;
    }
    if (IsDir(path) == kOtherOrMissing) {
        ASR_LOGI("file status is error");
        return false;
    }
    return true;
}

void* FileUtil::OpenReadonlyMmap(const char* path, int flags, size_t& size) {
    size = 0;
    if (path == nullptr) {
        ASR_LOGE("file is nullptr");
        return nullptr;
    }
    const UniqueFd file(open(path, kReadFlags));
    if (!file) {
        ASR_LOGE("fail to open");
        return nullptr;
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        ASR_LOGE("fail to fstat");
        return nullptr;
    }
    if (static_cast<uint64_t>(status.st_size) > kMaxMappedBytes) {
        ASR_LOGE("file too large");
        return nullptr;
    }
    void* address = mmap(nullptr, status.st_size, PROT_READ, flags, file.Get(), 0);
    if (address == nullptr || address == MAP_FAILED) {
        ASR_LOGE("fail to mmap");
        return nullptr;
    }
    size = status.st_size;
    return address;
}

void FileUtil::UnMap(void* address, size_t size) {
    if (address == nullptr) {
        ASR_LOGE("pAddr is nullptr");
    } else if (munmap(address, size) != 0) {
        ASR_LOGE("fail to munmap");
    }
}

void FileUtil::WriteFill(FILE* file, uint32_t count) {
    if (file == nullptr) {
        ASR_LOGW("des is null,return");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::fputc(0, file);
    }
}

std::optional<std::string> FileUtil::ReadFile(const std::string& path, uint64_t maxBytes) {
    const UniqueFd file(open(path.c_str(), kReadFlags));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes;
    try {
        bytes.resize(status.st_size);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = TEMP_FAILURE_RETRY(read(file.Get(), &bytes[done], bytes.size() - done));
        if (count <= 0) {
            return std::nullopt;
        }
        done += count;
    }
    return bytes;
}

}  // namespace DodazOreduz::Speech::Utils
