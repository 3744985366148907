/*
 * Builds the transducer H from HMM topologies, and adds self-loops to a graph that reads
 * transition ids. For H, each context label becomes either a loop on a central hub state or an arc
 * into an HMM, which is built once and shared by windows with the same phone and pdfs. The
 * self-loops come in a separate, later step: states are first split until each is entered by a
 * single transition state or counts as entered by none, and then receive the matching loop. That
 * step accepts only epsilon and forward transition ids as inputs.
 */
#include "toolkit/fstext/hmm_fst.h"

#include <map>
#include <unordered_map>

#include "toolkit/fstext/graph_common.h"
#include "toolkit/hmm/context_dependency.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/error.h"

namespace kaldi {

using namespace graph;

namespace {

// H is a hub with one cycle through it for each context label.
class HBuilder {
public:
    HBuilder(const ContextDependency& tree, const TransitionModel& model, float transitionScale)
        : mTree(tree), mModel(model), mTransitionScale(transitionScale), mHub(mH.AddState()) {
        mH.SetStart(mHub);
        mH.SetFinal(mHub, Weight::One());
    }

    void AddSymbol(Label input, Label output) { mH.AddArc(mHub, Arc(input, output, Weight::One(), mHub)); }

    // Windows that come to the same phone and pdfs share one HMM.
    void AddWindow(const std::vector<int32>& window, Label output) {
        // A new key first gets a default arc as placeholder, which AddHmm's result replaces at
        // once.
        const auto [entry, isNew] = mEntrances.try_emplace(HmmOf(window));
        if (isNew) {
            entry->second = AddHmm(entry->first);
        }
        // The stored arc has no output. Each window gets a copy with its own label, so windows
        // that share an HMM differ only in their arc from the hub.
        Arc entrance = entry->second;
        entrance.olabel = output;
        mH.AddArc(mHub, entrance);
    }

    Graph Take() { return std::move(mH); }

private:
    struct Hmm {
        int32 phone;
        std::vector<int32> pdfs;  // by pdf class

        bool operator<(const Hmm& other) const { return std::tie(phone, pdfs) < std::tie(other.phone, other.pdfs); }
    };

    Hmm HmmOf(const std::vector<int32>& window) const {
        if (window.size() != static_cast<size_t>(mTree.ContextWidth())) {
            KALDI_ERROR("A window of ", window.size(), " phones does not fit a tree of width ", mTree.ContextWidth());
        }
        Hmm hmm = {window[mTree.CentralPosition()], {}};
        const int32 numPdfClasses = mModel.GetTopo().NumPdfClasses(hmm.phone);
        for (int32 pdfClass = 0; pdfClass < numPdfClasses; ++pdfClass) {
            if (!mTree.Compute(window, pdfClass, &hmm.pdfs.emplace_back())) {
                KALDI_ERROR("The tree has no answer for pdf class ", pdfClass, " of phone ", hmm.phone);
            }
        }
        return hmm;
    }

    // The arcs of each topology state other than self-loops, with topology states for destinations.
    std::vector<std::vector<Arc>> ForwardArcs(const Hmm& hmm) const {
        const HmmTopology::TopologyEntry& topology = mModel.GetTopo().TopologyForPhone(hmm.phone);
        std::vector<std::vector<Arc>> arcs(topology.size());
        for (int32 from = 0; from < static_cast<int32>(topology.size()); ++from) {
            const HmmTopology::HmmState& state = topology[from];
            for (int32 index = 0; index < static_cast<int32>(state.transitions.size()); ++index) {
                // `index` also counts the skipped self-loop, because the model numbers a state's
                // transitions with it included. If transition 0 is the loop and 1 leads onward,
                // the forward arc must ask for index 1.
                const auto [to, probability] = state.transitions[index];
                if (to == from) {
                    continue;
                }
                Label id = kEpsilon;
                // Used as it stands only for a state without a pdf, whose arcs read epsilon.
                float logProb = std::log(probability);
                if (state.forward_pdf_class != kNoPdf) {
                    const int32 transitionState = mModel.TupleToTransitionState(
                        hmm.phone, from, hmm.pdfs.at(state.forward_pdf_class), hmm.pdfs.at(state.self_loop_pdf_class));
                    // NOLINTNEXTLINE(readability-suspicious-call-argument): `index` is the transition index.
                    id = mModel.PairToTransitionId(transitionState, index);
                    // The self-loop's share is left out here. AddSelfLoops charges it later as the
                    // cost of leaving.
                    logProb = mModel.GetTransitionLogProbIgnoringSelfLoops(id);
                }
                arcs[from].emplace_back(id, kEpsilon, -mTransitionScale * logProb, to);
            }
        }
        return arcs;
    }

    // Returns the arc that leads from the hub into the HMM.
    Arc AddHmm(const Hmm& hmm) {
        const std::vector<std::vector<Arc>> arcs = ForwardArcs(hmm);
        const auto returnsToFirst = [](const std::vector<Arc>& from) {
            return std::any_of(from.begin(), from.end(), [](const Arc& arc) { return arc.nextstate == 0; });
        };
        // The hub can stand in for the first state if that has a single way out and nothing
        // returns to it, which saves a state and an epsilon arc. With a returning arc, a path
        // could switch to another HMM at the hub.
        const bool hubIsFirstState = arcs.front().size() == 1 && std::none_of(arcs.begin(), arcs.end(), returnsToFirst);
        Arc entrance = hubIsFirstState ? arcs.front().front() : Arc(kEpsilon, kEpsilon, Weight::One(), 0);

        const StateId firstOwnState = hubIsFirstState ? 1 : 0;
        // Maps topology states to states of H. For a topology of 4 states and an H of only the
        // hub, a merged first state gives offset 1 - 1 = 0 and new states 1 to 3; otherwise the
        // offset is 1 and the new states are 1 to 4.
        const StateId offset = mH.NumStates() - firstOwnState;
        mH.AddStates(arcs.size() - firstOwnState);
        for (StateId from = firstOwnState; from < static_cast<StateId>(arcs.size()); ++from) {
            for (Arc arc : arcs[from]) {
                arc.nextstate += offset;
                mH.AddArc(from + offset, arc);
            }
        }
        // The last state added is the topology's last one, which serves as the exit and closes the
        // cycle.
        mH.AddArc(mH.NumStates() - 1, Arc(kEpsilon, kEpsilon, Weight::One(), mHub));
        entrance.nextstate += offset;
        return entrance;
    }

    // The tree and the model are only referenced, so they must outlive the builder.
    const ContextDependency& mTree;
    const TransitionModel& mModel;
    const float mTransitionScale;
    // Must stay declared before mHub, whose initialiser adds a state to it.
    Graph mH;
    const StateId mHub;
    std::map<Hmm, Arc> mEntrances;
};

constexpr int32 kNoTransitionState = 0;  // the class of epsilon arcs

int32 TransitionStateOf(const TransitionModel& model, Label input) {
    if (input == kEpsilon) {
        return kNoTransitionState;
    }
    if (model.IsSelfLoop(input)) {
        KALDI_ERROR("The graph already has the self-loop ", input);
    }
    return model.TransitionIdToTransitionState(input);
}

// A state can hold the self-loop of only one transition state. So where arcs of several meet, each gets a state of
// its own in front of the shared one. Returns the transition state by which every state is entered.
std::vector<int32> SeparateEntrances(const TransitionModel& model, Graph* graph) {
    constexpr int32 kNotEntered = -1;
    const StateId numStates = graph->NumStates();
    std::vector<int32> enteredBy(numStates, kNotEntered);
    // The start is also entered without an arc, so it counts as entered by epsilon and never gets
    // a self-loop itself.
    enteredBy[graph->Start()] = kNoTransitionState;
    for (StateId state = 0; state < numStates; ++state) {
        for (const Arc& arc : ArcsOf(*graph, state)) {
            const int32 own = TransitionStateOf(model, arc.ilabel);
            int32& known = enteredBy[arc.nextstate];
            // Entries by 5 and 5 give 5, while 5 and 7 give kNoTransitionState. Once there, the
            // value stays, since a later 5 differs from it.
            known = known == kNotEntered || known == own ? own : kNoTransitionState;
        }
    }
    // States that no arc enters get no self-loop either.
    std::replace(enteredBy.begin(), enteredBy.end(), kNotEntered, kNoTransitionState);

    std::unordered_map<uint64_t, StateId> porches;  // by shared state and transition state
    std::vector<StateId> sharedStates;              // one for each porch
    for (StateId state = 0; state < numStates; ++state) {
        ChangeArcs(graph, state, [&](Arc& arc) {
            const int32 own = TransitionStateOf(model, arc.ilabel);
            if (own == enteredBy[arc.nextstate]) {
                return;
            }
            // The porch's number is fixed before the state exists. With 10 states, arcs of
            // transition states 5 and 7 that meet in state 3 are led to porches 10 and 11, while
            // an epsilon arc still goes to 3 directly.
            const auto [porch, isNew] = porches.try_emplace(PairKey(arc.nextstate, own), enteredBy.size());
            if (isNew) {
                enteredBy.push_back(own);
                sharedStates.push_back(arc.nextstate);
            }
            arc.nextstate = porch->second;
        });
    }
    // Adds the states in the order in which they were numbered, so the numbers given to the arcs
    // come true and enteredBy matches the graph.
    for (const StateId shared : sharedStates) {
        graph->AddArc(graph->AddState(), Arc(kEpsilon, kEpsilon, Weight::One(), shared));
    }
    return enteredBy;
}

}  // namespace

Graph GetHTransducer(const ContextLabels& labels, const ContextDependency& tree, const TransitionModel& model,
                     float transitionScale, std::vector<int32_t>* disambigIds) {
    HBuilder builder(tree, model, transitionScale);
    disambigIds->clear();
    // Label 0 is epsilon and has no entry to build.
    for (Label label = 1; label < static_cast<Label>(labels.size()); ++label) {
        const std::vector<int32>& meaning = labels[label];
        if (meaning.size() == 1 && meaning.front() <= 0) {
            // Numbers follow the transition ids without gaps: with 200 of those, the first symbol
            // is read as 201 and the second as 202.
            disambigIds->push_back(model.NumTransitionIds() + 1 + static_cast<int32>(disambigIds->size()));
            builder.AddSymbol(disambigIds->back(), label);
        } else {
            builder.AddWindow(meaning, label);
        }
    }
    return builder.Take();
}

void AddSelfLoops(const TransitionModel& model, float selfLoopScale, Graph* graph) {
    RequireValid(*graph);
    if (graph->Start() == fst::kNoStateId) {
        return;
    }
    // Must run before the first loop is added, as it raises an error on self-loops.
    const std::vector<int32> enteredBy = SeparateEntrances(model, graph);
    for (StateId state = 0; state < graph->NumStates(); ++state) {
        const Label loop = enteredBy[state] == kNoTransitionState ? kEpsilon : model.SelfLoopOf(enteredBy[state]);
        if (loop == kEpsilon) {
            continue;
        }
        // The cost of leaving goes on the ways out, final cost included, before the loop is added,
        // so the loop itself does not pay it. With a loop probability of 0.75 and scale 1, leaving
        // costs 1.386 and each turn of the loop 0.288.
        const Weight leaving = -selfLoopScale * model.GetNonSelfLoopLogProb(enteredBy[state]);
        ChangeArcs(graph, state, [&](Arc& arc) { arc.weight = fst::Times(arc.weight, leaving); });
        graph->SetFinal(state, fst::Times(graph->Final(state), leaving));
        graph->AddArc(state, Arc(loop, kEpsilon, -selfLoopScale * model.GetTransitionLogProb(loop), state));
    }
}

}  // namespace kaldi
