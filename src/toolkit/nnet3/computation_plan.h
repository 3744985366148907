#pragma once

#include <vector>

#include "toolkit/nnet3/nnet.h"

namespace kaldi::nnet3 {

// How to compute the node "output" of a stream at the node "input": which nodes, in which order, over which times.
//
// The input exists from time -leftContext on. Any other value exists when all that it requires exists, which is all
// that it reads outside IfDefined and the first part of a Failover. A recurrence so starts from zeros at the earliest
// time that exists, often before frame 0.
struct ComputationPlan {
    // For its value at time t, a node reads `source` somewhere from t + minOffset to t + maxOffset.
    struct Dependency {
        int32 source;
        int32 minOffset;
        int32 maxOffset;
        bool required;
    };

    struct NodePlan {
        std::vector<Dependency> dependencies;
        int32 firstTime = 0;  // earlier values do not exist or are never read
        int32 lead = 0;       // how far it must be computed beyond the output
    };

    int32 input = 0;
    int32 output = 0;
    int32 leftContext = 0;
    int32 rightContext = 0;
    // The network treats times alike that differ by a multiple of this.
    int32 period = 1;

    // Indexed like the network's nodes.
    std::vector<NodePlan> nodes;
    // The nodes that the output depends on. Those of a group form a recurrence, or it has only one. A group reads
    // nothing of a later one.
    std::vector<std::vector<int32>> groups;
};

// Raises a toolkit error if the network cannot be run on a stream: it needs i-vectors, a value depends on itself or on
// its own future, a recurrence has no beginning, or it is unreasonably large.
ComputationPlan MakeComputationPlan(const Nnet& nnet);

}  // namespace kaldi::nnet3
