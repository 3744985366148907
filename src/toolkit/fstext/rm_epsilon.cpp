/*
 * Runs OpenFst's epsilon removal between two checks, so an invalid input or result raises an
 * error.
 */
#include <fst/rmepsilon.h>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"

namespace kaldi {

using namespace graph;

void RmEpsilon(Graph* graph) {
    RequireValid(*graph);
    fst::RmEpsilon(graph);
    RequireValid(*graph);
}

}  // namespace kaldi
