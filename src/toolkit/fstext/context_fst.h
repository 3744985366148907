#pragma once

#include <fst/fst-decl.h>

#include <cstdint>
#include <vector>

namespace kaldi {

// What the input labels of a context-dependent graph stand for. Entry 0 is empty (epsilon); the others are
// {-d} for disambiguation symbol d, {0} for the start marker, or a window of phones.
using ContextLabels = std::vector<std::vector<int32_t>>;

// Rewrites the phones on the input side of `lg` as windows of `contextWidth` phones, with the phone itself at
// `centralPosition`. Outputs and costs stay. Raises a toolkit error if the position is not inside the window.
void ComposeContext(const std::vector<int32_t>& disambigPhones, int32_t contextWidth, int32_t centralPosition,
                    const fst::StdVectorFst& lg, fst::StdVectorFst* clg, ContextLabels* labels);

}  // namespace kaldi
