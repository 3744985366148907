#pragma once

#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/hmm/context_dependency.h"
#include "toolkit/hmm/transition_model.h"

namespace kaldi::Testing {

using Graph = fst::StdVectorFst;
using Labels = std::vector<int>;

constexpr double kPathCostTolerance = 0.05;
constexpr float kSelfLoopScale = 0.1F;

Graph ReadGraph(const std::string& path);

// The ids of the symbols of a symbol table that begin with `prefix`.
Labels SymbolIds(const std::string& path, const std::string& prefix);

// All steps of a graph build.
Graph MakeHclg(const Graph& l, const Graph& g, const Labels& disambigPhones, const ContextDependency& tree,
               const TransitionModel& model);

// From lines of "from to input output [cost]" and "state [final cost]", separated by ';'. State 0 is the start.
Graph MakeGraph(const std::string& text);

// The cost of the cheapest path with these labels, or infinity. Without `inputs`, any input will do.
double CheapestCost(const Graph& graph, const std::optional<Labels>& inputs, const Labels& outputs);

// Whether random paths of either graph exist in the other, at the same cheapest cost. Both must be trimmed.
testing::AssertionResult SamePaths(const Graph& a, const Graph& b, double tolerance, int numPaths = 300);

// The same paths, and no bloat. Sizes need not be equal, as they depend on the order in which states are visited.
void ExpectLike(const Graph& ours, const Graph& kaldis, double maxGrowth = 1.25);

// The least and the greatest total outgoing probability of a state, as costs.
std::pair<double, double> RangeOfStateTotals(const Graph& graph);

}  // namespace kaldi::Testing
