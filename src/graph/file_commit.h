#pragma once

#include <string>
#include <vector>

namespace DodazOreduz::Speech::Asr {

struct FileMove {
    std::string from;
    std::string to;
};

// Renames all files onto their targets, or none: after a failure the targets are as they were. Should the process or
// the power go meanwhile, each target is whole, but some may be old and some new.
// Needs room for a backup of each target beside its new file.
bool CommitFiles(const std::vector<FileMove>& moves);

}  // namespace DodazOreduz::Speech::Asr
