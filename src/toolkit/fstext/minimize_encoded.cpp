#include <fst/arc-map.h>
#include <fst/encode.h>
#include <fst/minimize.h>

#include <numeric>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"

namespace kaldi {

using namespace graph;

namespace {

// OpenFst's partition refinement can merge states that differ when a state has several arcs with one label. So each
// repetition of a label within a state gets a label of its own. Returns the original of every label.
std::vector<Label> SeparateRepeatedLabels(Graph* acceptor) {
    struct Use {
        StateId latestState = fst::kNoStateId;
        Label repetition = fst::kNoLabel;  // stands in for this label where a state has used it already
    };
    const size_t numLabels = fst::CountArcs(*acceptor) + 1;  // the encoder counts from 1
    std::vector<Use> uses(numLabels);
    std::vector<Label> originals(numLabels);
    std::iota(originals.begin(), originals.end(), 0);

    for (StateId state = 0; state < acceptor->NumStates(); ++state) {
        ChangeArcs(acceptor, state, [&](Arc& arc) {
            Label label = arc.ilabel;
            for (; uses[label].latestState == state; label = uses[label].repetition) {
                if (uses[label].repetition == fst::kNoLabel) {
                    uses[label].repetition = static_cast<Label>(uses.size());
                    uses.emplace_back();
                    originals.push_back(arc.ilabel);
                }
            }
            uses[label].latestState = state;
            arc.ilabel = arc.olabel = label;
        });
    }
    return originals;
}

}  // namespace

void MinimizeEncoded(Graph* graph, float delta) {
    RequireValid(*graph);
    fst::ArcMap(graph, fst::QuantizeMapper<Arc>(delta));
    fst::EncodeMapper<Arc> encoder(fst::kEncodeLabels | fst::kEncodeWeights, fst::ENCODE);
    fst::Encode(graph, &encoder);
    const std::vector<Label> originals = SeparateRepeatedLabels(graph);
    fst::Minimize(graph);  // a deterministic, unweighted acceptor by now, so nothing is pushed
    for (StateId state = 0; state < graph->NumStates(); ++state) {
        ChangeArcs(graph, state, [&](Arc& arc) { arc.ilabel = arc.olabel = originals[arc.ilabel]; });
    }
    fst::Decode(graph, encoder);
    RequireValid(*graph);
}

}  // namespace kaldi
