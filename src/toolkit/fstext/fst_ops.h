#pragma once

#include <fst/fst-decl.h>

#include <cstdint>
#include <string>
#include <vector>

// The general steps of a graph build, on tropical vector FSTs; context_fst.h and hmm_fst.h have those that know
// about phones. Each raises a toolkit error when it fails, after which its output is unspecified. None ends the
// process on an OpenFst error. Label 0 is epsilon.
namespace kaldi {

// Costs closer than this count as equal.
inline constexpr float kGraphDelta = 1.0F / 1024;

void ArcSortByInput(fst::StdVectorFst* graph);
void ArcSortByOutput(fst::StdVectorFst* graph);

// OpenFst's removal of the arcs without input and output; also trims the graph.
void RmEpsilon(fst::StdVectorFst* graph);

// Lets disambiguation symbols pass through a lexicon: each state that is final or starts a word gets the free loops
// inputs[i]:outputs[i].
void AddSelfLoops(fst::StdVectorFst* graph, const std::vector<int32_t>& inputs, const std::vector<int32_t>& outputs);

// The trimmed composition. Neither side needs to be sorted.
void TableCompose(const fst::StdVectorFst& left, const fst::StdVectorFst& right, fst::StdVectorFst* result);

// Determinises and removes input epsilons in one pass, adding costs as probabilities. Fails if an input has two
// outputs, or if the graph cannot be determinised.
void DeterminizeStarInLog(fst::StdVectorFst* graph, float delta = kGraphDelta);

// Rounds costs to multiples of `delta` and merges equivalent states, without moving costs or outputs.
void MinimizeEncoded(fst::StdVectorFst* graph, float delta = kGraphDelta);

// Moves costs so that all states have the same total outgoing probability. Complete paths keep their cost.
void PushSpecial(fst::StdVectorFst* graph, float delta = kGraphDelta);

// Turns these input labels into epsilon.
void RemoveSomeInputSymbols(const std::vector<int32_t>& labels, fst::StdVectorFst* graph);

// Removes those epsilons that can go without the graph growing. Keeps path costs, and each state's total probability.
void RemoveEpsLocalInLog(fst::StdVectorFst* graph);

// Writes OpenFst's binary form.
void WriteFstKaldi(const fst::StdVectorFst& graph, const std::string& path);

}  // namespace kaldi
