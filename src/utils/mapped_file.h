#pragma once

#include <string>
#include <string_view>

#include "utils/file_util.h"

namespace DodazOreduz::Speech::Utils {

// Owns the read-only mapping of a whole file. The bytes start on a page boundary.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Fails as FileUtil::OpenReadonlyMmap does.
    bool Open(const std::string& path) {
        Close();
        mAddress = FileUtil::OpenReadonlyMmap(path.c_str(), FileUtil::kSharedPopulated, mSize);
        return IsOpen();
    }

    void Close() {
        if (IsOpen()) {
            FileUtil::UnMap(mAddress, mSize);
        }
        mAddress = nullptr;
        mSize = 0;
    }

    bool IsOpen() const { return mAddress != nullptr; }
    std::string_view Bytes() const { return {static_cast<const char*>(mAddress), mSize}; }

private:
    void* mAddress = nullptr;
    size_t mSize = 0;
};

}  // namespace DodazOreduz::Speech::Utils
