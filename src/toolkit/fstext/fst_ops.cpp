// The steps that take only a few lines. Each of the others has a file of its own.

#include "toolkit/fstext/fst_ops.h"

#include <fst/arcsort.h>

#include <fstream>
#include <unordered_set>

#include "toolkit/fstext/graph_common.h"
#include "toolkit/io/error.h"

namespace kaldi {

using namespace graph;

void ArcSortByInput(Graph* graph) {
    RequireValid(*graph);
    // With false as the second argument, OpenFst only looks up what it already knows. Zero can
    // thus mean unknown as well as unsorted, and the sort runs in both cases.
    if (graph->Properties(fst::kILabelSorted, false) == 0) {
        fst::ArcSort(graph, fst::ILabelCompare<Arc>());
    }
}

void ArcSortByOutput(Graph* graph) {
    RequireValid(*graph);
    if (graph->Properties(fst::kOLabelSorted, false) == 0) {
        fst::ArcSort(graph, fst::OLabelCompare<Arc>());
    }
}

void AddSelfLoops(Graph* graph, const std::vector<int32_t>& inputs, const std::vector<int32_t>& outputs) {
    RequireValid(*graph);
    if (inputs.size() != outputs.size()) {
        KALDI_ERROR("The symbol lists differ in length");
    }
    for (StateId state = 0; state < graph->NumStates(); ++state) {
        // A state whose arcs all write epsilon is skipped unless it is final. With 3 arcs of which
        // 2 write epsilon, 2 < 3 holds and the loops are added; without arcs, 0 < 0 fails.
        if (IsFinal(*graph, state) || graph->NumOutputEpsilons(state) < graph->NumArcs(state)) {
            for (size_t i = 0; i < inputs.size(); ++i) {
                graph->AddArc(state, Arc(inputs[i], outputs[i], Weight::One(), state));
            }
        }
    }
}

void RemoveSomeInputSymbols(const std::vector<int32_t>& labels, Graph* graph) {
    RequireValid(*graph);
    const std::unordered_set<Label> removed(labels.begin(), labels.end());
    for (StateId state = 0; state < graph->NumStates(); ++state) {
        ChangeArcs(graph, state, [&](Arc& arc) {
            // Only the input side changes, so the arc keeps its output and cost.
            if (removed.count(arc.ilabel) != 0) {
                arc.ilabel = kEpsilon;
            }
        });
    }
}

void WriteFstKaldi(const Graph& graph, const std::string& path) {
    RequireValid(graph);
    std::ofstream out(path, std::ios::binary);
    const bool written = out && graph.Write(out, fst::FstWriteOptions(path));
    // Closing flushes the buffer, so a failed write may show up only here. Hence the stream is
    // tested again below.
    out.close();
    if (!written || !out) {
        KALDI_ERROR("Cannot write ", path);
    }
}

}  // namespace kaldi
