#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DodazOreduz::Asr {

// A word that wakes the DSP.
struct TgtInfo {
    uint16_t wordId = 0;  // The graph's output label.
    std::vector<uint16_t> phoneIds;
};

// A target for each word that has a list of phones. `wordTable` is the text of the graph's "words.txt".
// Fails beyond kMaxWakeWords and kMaxWakeWordPhones, and on a word that the graph lacks.
std::optional<std::vector<TgtInfo>> GetTgtResource(const std::string& wordTable, const std::vector<std::string>& words,
                                                   const std::vector<std::vector<int32_t>>& phoneIds);

}  // namespace DodazOreduz::Asr
