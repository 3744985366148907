// A decoding graph, checked as the search receives it: through the arc table from a file, and through a vector graph
// from bytes.

#include <exception>

#include <fst/vector-fst.h>

#include "fuzz_input.h"
#include "toolkit/search/decoding_graph.h"
#include "toolkit/search/graph_reader.h"

namespace {

// What the search does first with a graph: walk every arc of every state.
void Walk(const kaldi::DecodingGraph& graph) {
    float sum = 0;
    for (kaldi::StateId state = 0; state < graph.NumStates(); ++state) {
        sum += graph.Final(state);
        for (const auto& arc : graph.EmittingArcs(state)) {
            sum += graph.Final(arc.nextstate) + static_cast<float>(graph.IndexOf(arc));
        }
        for (const auto& arc : graph.EpsilonArcs(state)) {
            sum += graph.Final(arc.nextstate);
        }
    }
    volatile float keep = sum;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    std::string_view input = Text(data, size);
    try {
        if (TakeChoice(input, 2) == 0) {
            Walk(kaldi::DecodingGraph(WriteScratch("HCLG.fst", input)));
        } else {
            Walk(kaldi::DecodingGraph(*fst::ParseFst(input)));
        }
    } catch (const std::exception&) {
    }
    return 0;
}
