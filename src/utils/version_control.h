#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace DodazOreduz::Speech::Utils {

struct ModelPath {
    std::string acoustic;
    std::string tree;
    std::string graph;
};

// A graph is only valid with the acoustic model it was built for. The model file ends in a version record,
// "<Version>" and any text without "<", and the files of a graph set end in a copy of it.
class VersionControl {
public:
    enum CheckResult { kMatch = 0, kGraphDiffers = 1, kTreeDiffers = 2, kUnreadable = 3 };

    static constexpr std::string_view kTag = "<Version>";
    static constexpr size_t kMaxRecordBytes = 128;

    // The whole record, tag included.
    bool GetModelVersion(const std::string& path, std::string& version) const;

    // Appends `version` to an existing file.
    bool AddSingleModelVersion(const std::string& path, const std::string& version, bool lineFeedFirst) const;

    // Appends the model's record to the four files. Stops at the first failure and undoes nothing.
    bool AddModelVersion(const std::string& modelPath, const std::string& graphPath, const std::string& wordsPath,
                         const std::string& wordsConfigPath, const std::string& wordToPhonePath) const;

    CheckResult CheckModelVersion(const ModelPath& paths, bool checkTree) const;
};

}  // namespace DodazOreduz::Speech::Utils
