/*
 * Reads a file into one shared buffer and reports the first step that failed, in which case no
 * partial content is returned.
 */
#include "compute/model_file.h"

#include <fstream>
#include <limits>

#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {

ModelFile ModelFile::Read(const std::string& path) {
    // Opened at its end, so that tellg gives the size; reading therefore needs the seek to 0
    // below.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {Error::kOpen, nullptr, 0};
    }
    const std::streamoff size = file.tellg();
    if (size < 1) {
        return {Error::kEmpty, nullptr, 0};
    }
    auto bytes = size <= std::numeric_limits<int32_t>::max() ? MakeSharedArrayNoThrow<char>(size) : nullptr;
    if (!bytes) {
        return {Error::kAllocate, nullptr, 0};
    }
    if (!file.seekg(0).read(bytes.get(), size)) {
        return {Error::kRead, nullptr, 0};
    }
    return {Error::kNone, std::move(bytes), static_cast<uint32_t>(size)};
}

}  // namespace DodazOreduz::Speech::Utils
