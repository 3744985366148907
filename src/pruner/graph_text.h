#pragma once

#include <fst/fst-decl.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// "HCLG.txt": a line of tab-separated fields for each arc (source, destination, input, output) and for each state
// that is final or has no arcs (the state). A weight other than 0 is one more field, with nine decimals.
namespace DodazOreduz::Asr {

// Prints the start state, then the others in order.
std::string AudioPrintFst(const fst::StdVectorFst& graph);

// Renumbers the states so that the start is state 0, which is where the DSP begins.
void MoveStartToFront(fst::StdVectorFst& graph);

// The input labels of such a text. Nothing if it is too long.
std::optional<std::set<int32_t>> GetTransitionIds(const std::string& graphText);

}  // namespace DodazOreduz::Asr
