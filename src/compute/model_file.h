#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace DodazOreduz::Speech::Utils {

// A whole model file in memory.
struct ModelFile {
    enum class Error { kNone, kOpen, kEmpty, kAllocate, kRead };

    // Logs nothing of its own: each caller has its own words for the errors. A file too large to hold is kAllocate.
    static ModelFile Read(const std::string& path);

    Error error = Error::kNone;
    std::shared_ptr<char> bytes;  // empty after an error
    uint32_t size = 0;
};

}  // namespace DodazOreduz::Speech::Utils
