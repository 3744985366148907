/*
 * Gives tests a temporary folder and reads and writes whole files, throwing on failure so that no
 * caller has to check a result. TempDir owns its folder for as long as it lives, and ReadWav walks
 * the chunks of a file that ReadFile has loaded.
 */
#include "support/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace DodazOreduz::Testing {

namespace fs = std::filesystem;

TempDir::TempDir() : mPath(fs::temp_directory_path() / "dodaz-test-XXXXXX") {
    // mkdtemp replaces the six X in place, so mPath holds the real name afterwards.
    if (mkdtemp(mPath.data()) == nullptr) {
        throw std::runtime_error("cannot create " + mPath);
    }
}

TempDir::~TempDir() {
    // An exception must not leave a destructor, so a failed removal is ignored.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    // Flushing here brings out errors such as a full disk, which the stream's destructor would
    // swallow.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
        names.push_back(entry.path().filename());
    }
    // A directory_iterator gives entries in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<int16_t> ReadWav(const std::string& path) {
    constexpr size_t kFileHeaderBytes = 12;
    constexpr size_t kChunkHeaderBytes = 8;
    const std::string bytes = ReadFile(path);
    for (size_t at = kFileHeaderBytes; at + kChunkHeaderBytes <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], sizeof size);
        const size_t body = at + kChunkHeaderBytes;
        if (bytes.compare(at, 4, "data") == 0) {
            // The size in the header may exceed what the file still holds, so the smaller of the
            // two counts, and an odd last byte is dropped.
            std::vector<int16_t> samples(std::min<size_t>(size, bytes.size() - body) / sizeof(int16_t));
            std::copy_n(&bytes[body], samples.size() * sizeof(int16_t), reinterpret_cast<char*>(samples.data()));
            return samples;
        }
        // A pad byte follows a chunk of odd size, so a body of 5 bytes moves the position on by 6.
        at = body + size + size % 2;
    }
    throw std::runtime_error("no samples in " + path);
}

}  // namespace DodazOreduz::Testing
