#include <fst/compose.h>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"

namespace kaldi {

using namespace graph;

void TableCompose(const Graph& left, const Graph& right, Graph* result) {
    // With both sides sorted, OpenFst walks the state with fewer arcs and searches the other. That keeps the hubs of
    // L and H, which have an arc for every word or window, from being walked once for every state they meet.
    // The copies share their originals' storage unless they must be sorted.
    Graph sortedLeft(left);
    Graph sortedRight(right);
    ArcSortByOutput(&sortedLeft);
    ArcSortByInput(&sortedRight);

    const fst::CacheOptions keepOnlyLatestState(true, 0);
    *result = fst::ComposeFst<Arc>(sortedLeft, sortedRight, keepOnlyLatestState);
    RequireValid(*result);
    fst::Connect(result);
}

}  // namespace kaldi
