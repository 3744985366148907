#include <fst/connect.h>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"

namespace kaldi {

using namespace graph;

namespace {

// Joins arcs with the ways out of the states they lead to, where such a state has only one way in or one way out.
// The graph must be trimmed: in a dead cycle an arc would be joined with the next one for ever.
class LocalEpsilonRemover {
public:
    explicit LocalEpsilonRemover(const Graph& graph) : mStart(graph.Start()), mStates(graph.NumStates()) {
        ++mStates[mStart].waysIn;
        for (StateId state = 0; state < graph.NumStates(); ++state) {
            mStates[state].waysOut.reserve(graph.NumArcs(state));
            for (const Arc& arc : ArcsOf(graph, state)) {
                AddWayOut(state, arc);
            }
            if (IsFinal(graph, state)) {
                AddWayOut(state, Arc(kEpsilon, kEpsilon, graph.Final(state), kEnd));
            }
        }
    }

    Graph Run() {
        for (StateId state = 0; state < static_cast<StateId>(mStates.size()); ++state) {
            // Joined arcs go to the back of the list, and get their own turn.
            mSettled.clear();
            for (size_t i = 0; i < mStates[state].waysOut.size(); ++i) {
                JoinOnward(state, mStates[state].waysOut[i]);
            }
            mStates[state].waysOut = mSettled;
        }
        return ToGraph();
    }

private:
    // A final cost is kept as an epsilon arc to here.
    static constexpr StateId kEnd = fst::kNoStateId;

    struct State {
        std::vector<Arc> waysOut;
        size_t waysIn = 0;
    };

    static bool CanJoin(const Arc& first, const Arc& second) {
        if (second.nextstate == kEnd) {
            return first.ilabel == kEpsilon && first.olabel == kEpsilon;
        }
        return (first.ilabel == kEpsilon || second.ilabel == kEpsilon) &&
               (first.olabel == kEpsilon || second.olabel == kEpsilon);
    }

    static Arc Join(const Arc& first, const Arc& second) {
        return {first.ilabel + second.ilabel, first.olabel + second.olabel, fst::Times(first.weight, second.weight),
                second.nextstate};
    }

    void AddWayOut(StateId state, const Arc& arc) {
        mStates[state].waysOut.push_back(arc);
        if (arc.nextstate != kEnd) {
            ++mStates[arc.nextstate].waysIn;
        }
    }

    // Puts what is left of `arc` into mSettled.
    void JoinOnward(StateId state, Arc arc) {
        if (arc.nextstate == kEnd || arc.nextstate == state) {
            mSettled.push_back(arc);
            return;
        }
        State& middle = mStates[arc.nextstate];
        if (middle.waysIn == 1) {
            TakeOverWaysOut(state, arc, middle);
        } else if (middle.waysOut.size() == 1 && CanJoin(arc, middle.waysOut.front())) {
            --middle.waysIn;
            AddWayOut(state, Join(arc, middle.waysOut.front()));
        } else {
            mSettled.push_back(arc);
        }
    }

    // `arc` is the only way into `middle`, so every way out that it can be joined with moves to `state`.
    void TakeOverWaysOut(StateId state, Arc arc, State& middle) {
        std::vector<Arc>& waysOut = middle.waysOut;
        double movedCost = kImpossible;
        size_t left = 0;
        for (const Arc& next : waysOut) {
            if (CanJoin(arc, next)) {
                mStates[state].waysOut.push_back(Join(arc, next));
                movedCost = AddAsProbabilities(movedCost, next.weight.Value());
            } else {
                waysOut[left++] = next;
            }
        }
        waysOut.resize(left);
        if (!waysOut.empty()) {
            Rebalance(arc, waysOut, movedCost);
            mSettled.push_back(arc);
        }
    }

    // Scales the arc in by the probability share of the ways out that are left, and them by its inverse.
    static void Rebalance(Arc& in, std::vector<Arc>& waysOut, double movedCost) {
        if (movedCost == kImpossible) {
            return;
        }
        double leftCost = kImpossible;
        for (const Arc& arc : waysOut) {
            leftCost = AddAsProbabilities(leftCost, arc.weight.Value());
        }
        if (leftCost == kImpossible) {
            return;
        }
        const auto shareCost = static_cast<float>(leftCost - AddAsProbabilities(leftCost, movedCost));
        in.weight = in.weight.Value() + shareCost;
        for (Arc& arc : waysOut) {
            arc.weight = arc.weight.Value() - shareCost;
        }
    }

    Graph ToGraph() const {
        Graph graph;
        graph.AddStates(mStates.size());
        graph.SetStart(mStart);
        for (StateId state = 0; state < graph.NumStates(); ++state) {
            graph.ReserveArcs(state, mStates[state].waysOut.size());
            for (const Arc& arc : mStates[state].waysOut) {
                if (arc.nextstate == kEnd) {
                    graph.SetFinal(state, fst::Plus(graph.Final(state), arc.weight));
                } else {
                    graph.AddArc(state, arc);
                }
            }
        }
        return graph;
    }

    const StateId mStart;
    std::vector<State> mStates;
    std::vector<Arc> mSettled;
};

}  // namespace

void RemoveEpsLocalInLog(Graph* graph) {
    RequireValid(*graph);
    fst::Connect(graph);
    if (graph->Start() != fst::kNoStateId) {
        *graph = LocalEpsilonRemover(*graph).Run();
        fst::Connect(graph);
    }
}

}  // namespace kaldi
