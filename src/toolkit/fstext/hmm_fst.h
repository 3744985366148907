#pragma once

#include <fst/fst-decl.h>

#include <cstdint>
#include <vector>

#include "toolkit/fstext/context_fst.h"

// The steps of a graph build that bring in the HMMs. They raise a toolkit error when they fail.
namespace kaldi {

class ContextDependency;
class TransitionModel;

// H, without self-loops: reads transition ids and writes the indices of `labels`. The entries that are not windows
// are read as new labels above the transition ids, which `disambigIds` receives.
// Fails if the tree or the model does not know a window.
fst::StdVectorFst GetHTransducer(const ContextLabels& labels, const ContextDependency& tree,
                                 const TransitionModel& model, float transitionScale,
                                 std::vector<int32_t>* disambigIds);

// Adds the HMMs' self-loops, reordered: each follows its state's forward transition.
// Fails if the graph holds a self-loop already, or an input that is no transition id.
void AddSelfLoops(const TransitionModel& model, float selfLoopScale, fst::StdVectorFst* graph);

}  // namespace kaldi
