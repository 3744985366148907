#pragma once

#include <fst/vector-fst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kaldi::Testing {

using Graph = fst::StdVectorFst;
using Labels = std::vector<int>;

Graph ReadGraph(const std::string& path);

// From lines of "from to input output [cost]" and "state [final cost]", separated by ';'. State 0 is the start.
Graph MakeGraph(const std::string& text);

// The cost of the cheapest path with these labels, or infinity. Without `inputs`, any input will do.
double CheapestCost(const Graph& graph, const std::optional<Labels>& inputs, const Labels& outputs);

// Whether random paths of either graph exist in the other, at the same cheapest cost. Both must be trimmed.
testing::AssertionResult SamePaths(const Graph& a, const Graph& b, double tolerance, int numPaths = 300);

// The least and the greatest total outgoing probability of a state, as costs.
std::pair<double, double> RangeOfStateTotals(const Graph& graph);

}  // namespace kaldi::Testing
