#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace DodazOreduz::Speech::Utils {

// Access to the file system. Failures are logged and reported by the result; nothing throws.
class FileUtil {
public:
    enum FileKind { kRegularFile = 0, kDirectory = 1, kOtherOrMissing = 2 };

    static constexpr uint64_t kMaxMappedBytes = 100 * 1024 * 1024;
    static constexpr int kSharedPopulated = MAP_SHARED | MAP_POPULATE;

    static bool FileExist(const char* path);
    static bool FileExistNotEmpty(const char* path);

    // 0 on failure.
    static uint64_t GetFileSize(const char* path);

    static FileKind IsDir(const char* path);

    // The canonical path; that of a folder ends in one "/". Empty on failure.
    static std::string GetRealPath(const std::string& path);

    // Cuts the path before its last "/".
    static void GetCurrentDir(std::string& path);

    // As GetCurrentDir, but looks past one trailing "/".
    static std::string GetParentDirName(std::string path);

    // True if the path exists or a folder could be made of it. Makes only the last component.
    static bool CheckAndCreateDir(const std::string& path);

    // A failure leaves what was copied so far.
    static bool CopyFile(const char* src, const char* dest);

    // Renames, replacing `dest` in one step.
    static bool MoveFile(const char* src, const char* dest);

    // Deletes the folder and makes it again, empty. A missing folder is not made. A link to a folder is replaced by an
    // empty folder; the linked folder is left as it is. What DeleteDir refuses is left as it is.
    static void ClearDir(const std::string& dir);

    // Deletes a file, or a folder with all below it. A symbolic link, the path itself included, is removed, never
    // followed. A path whose last component is "." or ".." is refused, as it may name a linked folder.
    // Gives up 500 levels deep and after 10,001 entries of one folder.
    static bool DeleteDir(const char* path, uint32_t depth);

    // Counts one more level of DeleteDir; true if that is allowed and the path is a file or a folder.
    static bool CheckDir(const char* path, uint32_t& depth);

    // Maps a whole file of at most kMaxMappedBytes; null on failure. MappedFile owns such a mapping.
    static void* OpenReadonlyMmap(const char* path, int flags, size_t& size);
    static void UnMap(void* address, size_t size);

    // Writes `count` zero bytes.
    static void WriteFill(FILE* file, uint32_t count);

    // The bytes of a regular file of at most `maxBytes`. Logs nothing: the caller knows what the file was for.
    static std::optional<std::string> ReadFile(const std::string& path, uint64_t maxBytes = kMaxMappedBytes);
};

}  // namespace DodazOreduz::Speech::Utils
