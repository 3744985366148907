#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace DodazOreduz::Asr {

struct FstArc {
    int32_t nextState = 0;
    int32_t inputLabel = 0;
    int32_t outputLabel = 0;
    int32_t weight = 0;  // Q9, within 16 bits.
};

// The keyword graph as the DSP has it: the arcs of each state. It starts in state 0 and knows no final weights.
using FstTable = std::vector<std::vector<FstArc>>;

// Reads a graph text (graph_text.h). Fails beyond the DSP's 1,000 states, 3,000 arcs and 40 arcs of one state, on an
// arc to nowhere and, unless the table is to be `wide`, on a label beyond 16 bits.
std::optional<FstTable> GetFstResource(const std::string& graphText, bool wide);

}  // namespace DodazOreduz::Asr
