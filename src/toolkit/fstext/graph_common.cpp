/*
 * Checks a graph before and after the steps that work on it. The first call switches off OpenFst's
 * fatal errors, once per process; each call then tests the error flag, the start state and the
 * states in turn, and raises an error at the first violation.
 */
#include "toolkit/fstext/graph_common.h"

#include <fst/util.h>

#include <algorithm>
#include <mutex>

#include "toolkit/io/error.h"

namespace kaldi::graph {
namespace {

void MakeOpenFstErrorsHarmless() {
#ifdef DODAZ_OPENFST_PREFIXED_FLAGS
    FST_FLAGS_fst_error_fatal = false;
#else
    FLAGS_fst_error_fatal = false;
#endif
}

}  // namespace

void RequireValid(const Graph& graph) {
    static std::once_flag once;
    std::call_once(once, MakeOpenFstErrorsHarmless);

    if (graph.Properties(fst::kError, false) != 0) {
        KALDI_ERROR("OpenFst reports an error");
    }
    const StateId numStates = graph.NumStates();
    // kNoStateId is -1, so a graph without a start state passes, even an empty one.
    if (graph.Start() < fst::kNoStateId || graph.Start() >= numStates) {
        KALDI_ERROR("The start state does not exist");
    }
    const auto isValid = [numStates](const Arc& arc) {
        // Member() rejects NaN and minus infinity but accepts plus infinity, the tropical zero.
        return arc.ilabel >= 0 && arc.olabel >= 0 && arc.weight.Member() && arc.nextstate >= 0 &&
               arc.nextstate < numStates;
    };
    for (StateId state = 0; state < numStates; ++state) {
        const ArcsOf arcs(graph, state);
        if (!graph.Final(state).Member() || !std::all_of(arcs.begin(), arcs.end(), isValid)) {
            KALDI_ERROR("State ", state, " has an invalid label, cost or destination");
        }
    }
}

}  // namespace kaldi::graph
