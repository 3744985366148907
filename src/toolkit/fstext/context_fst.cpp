/*
 * Composes a phone graph with a transducer that turns phones into context windows, without
 * building that transducer in full. From the start state paired with an empty history, it expands
 * pairs in the order found: each arc asks the context object for a label and the next history, and
 * unseen pairs become new states. Labels are numbered as they first occur, and the label table is
 * moved out at the end, so it has to be taken after composition.
 */
#include "toolkit/fstext/context_fst.h"

#include <map>
#include <unordered_map>

#include "toolkit/fstext/graph_common.h"
#include "toolkit/io/error.h"

namespace kaldi {

using namespace graph;

namespace {

// The graph grows with the number of phones to the power of the width; models use at most five.
constexpr int32_t kMaxContextWidth = 7;

constexpr int32_t kNoPhone = 0;  // beyond the edges of the utterance

// The context transducer, expanded on demand. Its states are histories: the last width - 1 phones.
class PhoneContexts {
public:
    static constexpr int32_t kEmptyHistory = 0;

    struct Step {
        Label label;
        int32_t history;
    };

    PhoneContexts(const std::vector<int32_t>& disambigPhones, int32_t width, int32_t center)
        : mCenter(center), mLabels{{}} {
        // With the centre in last place, a window is complete as soon as its phone is read; no
        // start marker is needed and label 1 is free for other use.
        if (center < width - 1) {
            mLabels.push_back({kNoPhone});
        }
        for (const int32_t symbol : disambigPhones) {
            if (symbol <= 0) {
                KALDI_ERROR("Invalid disambiguation symbol ", symbol);
            }
            // A real label is assigned on first use, so symbols that the graph lacks take up none.
            mDisambigLabels.emplace(symbol, fst::kNoLabel);
        }
        // Has to be the first history registered, because kEmptyHistory is 0.
        HistoryId(std::vector<int32_t>(width - 1, kNoPhone));
    }

    // Reads an input label of LG.
    Step Read(int32_t history, Label symbol) {
        if (symbol == kEpsilon) {
            return {kEpsilon, history};
        }
        const auto disambig = mDisambigLabels.find(symbol);
        if (disambig == mDisambigLabels.end()) {
            return ShiftIn(history, symbol);
        }
        if (disambig->second == fst::kNoLabel) {
            disambig->second = AddLabel({-symbol});
        }
        return {disambig->second, history};
    }

    // A phone's window comes out once the phone reaches the centre. With width 3 and centre 1,
    // reading 5 and 7 from the empty history gives {0, 0, 5}, labelled as the start marker, then
    // {0, 5, 7}; shifting in 0 at the end gives {5, 7, 0}.
    Step ShiftIn(int32_t history, int32_t phone) {
        const auto [entry, isNew] = mSteps.try_emplace(PairKey(history, phone));
        if (isNew) {
            std::vector<int32_t> window = *mHistories[history];
            window.push_back(phone);
            // Comes before the label, which may move the window away.
            entry->second.history = HistoryId({window.begin() + 1, window.end()});
            entry->second.label = window[mCenter] == kNoPhone ? kStartMarker : AddLabel(std::move(window));
        }
        return entry->second;
    }

    ContextLabels TakeLabels() { return std::move(mLabels); }

private:
    static constexpr Label kStartMarker = 1;

    Label AddLabel(std::vector<int32_t> meaning) {
        mLabels.push_back(std::move(meaning));
        return static_cast<Label>(mLabels.size() - 1);
    }

    int32_t HistoryId(std::vector<int32_t> phones) {
        const auto [entry, isNew] = mHistoryIds.try_emplace(std::move(phones), static_cast<int32_t>(mHistories.size()));
        if (isNew) {
            // Keys of a std::map stay where they are, so the pointer remains valid as more
            // histories arrive.
            mHistories.push_back(&entry->first);
        }
        return entry->second;
    }

    const int32_t mCenter;
    ContextLabels mLabels;
    std::unordered_map<int32_t, Label> mDisambigLabels;
    std::map<std::vector<int32_t>, int32_t> mHistoryIds;
    std::vector<const std::vector<int32_t>*> mHistories;
    std::unordered_map<uint64_t, Step> mSteps;  // by history and phone
};

// A state of CLG is a history and a place: a state of LG, or, numbered after those, one of the `delay` steps that
// flush out the last phones once LG has ended.
Graph Compose(PhoneContexts& contexts, const Graph& lg, int32_t delay) {
    Graph clg;
    std::vector<std::pair<StateId, int32_t>> pairs;
    std::unordered_map<uint64_t, StateId> states;
    const auto stateFor = [&](StateId place, int32_t history) {
        const auto [entry, isNew] = states.try_emplace(PairKey(place, history), clg.NumStates());
        if (isNew) {
            clg.AddState();
            pairs.emplace_back(place, history);
        }
        return entry->second;
    };

    clg.SetStart(stateFor(lg.Start(), PhoneContexts::kEmptyHistory));
    for (StateId state = 0; state < clg.NumStates(); ++state) {
        // Copied, since stateFor may reallocate pairs while this state is being expanded.
        const auto [place, history] = pairs[state];
        // With 10 states in LG, place 9 gives 0, place 10 gives 1 and place 11 gives 2.
        const int32_t flushed = std::max(0, place + 1 - lg.NumStates());
        if (flushed == 0) {
            clg.ReserveArcs(state, lg.NumArcs(place));
            for (const Arc& arc : ArcsOf(lg, place)) {
                const auto step = contexts.Read(history, arc.ilabel);
                clg.AddArc(state, Arc(step.label, arc.olabel, arc.weight, stateFor(arc.nextstate, step.history)));
            }
        }
        // The first flushing arc carries LG's final cost and later steps are free, so the cost
        // counts once.
        const Weight endCost = flushed == 0 ? lg.Final(place) : Weight::One();
        if (flushed == delay) {
            // Without a delay this also runs for states that are not final in LG, and their Zero
            // cost keeps them so.
            clg.SetFinal(state, endCost);
        } else if (endCost != Weight::Zero()) {
            const auto step = contexts.ShiftIn(history, kNoPhone);
            clg.AddArc(state, Arc(step.label, kEpsilon, endCost, stateFor(lg.NumStates() + flushed, step.history)));
        }
    }
    return clg;
}

}  // namespace

void ComposeContext(const std::vector<int32_t>& disambigPhones, int32_t contextWidth, int32_t centralPosition,
                    const Graph& lg, Graph* clg, ContextLabels* labels) {
    RequireValid(lg);
    // The first two tests together also refuse a width below 1.
    if (centralPosition < 0 || centralPosition >= contextWidth || contextWidth > kMaxContextWidth) {
        KALDI_ERROR("Invalid context width or central position");
    }
    PhoneContexts contexts(disambigPhones, contextWidth, centralPosition);
    *clg = lg.Start() == fst::kNoStateId ? Graph() : Compose(contexts, lg, contextWidth - 1 - centralPosition);
    *labels = contexts.TakeLabels();
}

}  // namespace kaldi
