#pragma once

#include <string>
#include <string_view>

namespace DodazOreduz::Speech::Utils {

// Writes a temporary file beside `path`, syncs it and renames it, so that `path` holds either its old content or
// all of `bytes`, whatever happens to the disk or the process. On failure the temporary file is removed.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace DodazOreduz::Speech::Utils
