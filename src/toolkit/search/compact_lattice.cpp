#include "toolkit/search/compact_lattice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <utility>

#include "toolkit/io/error.h"

namespace kaldi {
namespace {

// The states of the input that a word sequence leads to, each with the weight that the output does not carry yet.
using Subset = std::map<StateId, CompactLatticeWeight>;

std::vector<double> CostsToEnd(const Lattice& lattice) {
    std::vector<double> costs(lattice.NumStates());
    for (StateId state = lattice.NumStates() - 1; state >= 0; --state) {
        costs[state] = lattice.Final(state).Total();
        for (const LatticeArc& arc : lattice.Arcs(state)) {
            costs[state] = std::min(costs[state], arc.weight.Total() + costs[arc.nextstate]);
        }
    }
    return costs;
}

// Takes out of a subset, and returns, its least cost and the transition ids that all members begin with.
CompactLatticeWeight FactorOut(Subset* subset) {
    CompactLatticeWeight common = subset->begin()->second;
    std::vector<int32_t>& prefix = common.transition_ids;
    for (const auto& [state, weight] : *subset) {
        if (weight.costs.Total() < common.costs.Total()) {
            common.costs = weight.costs;
        }
        const std::vector<int32_t>& ids = weight.transition_ids;
        prefix.erase(std::mismatch(prefix.begin(), prefix.end(), ids.begin(), ids.end()).first, prefix.end());
    }
    for (auto& [state, weight] : *subset) {
        weight.costs = weight.costs - common.costs;
        weight.transition_ids.erase(weight.transition_ids.begin(), weight.transition_ids.begin() + prefix.size());
    }
    return common;
}

// The subset construction. States are expanded in the order of the best complete path through them, so the cost of
// reaching one is known by then, and whatever cannot end within the beam is never built.
class Determinizer {
public:
    Determinizer(const Lattice& input, float beam, const DeterminizeLatticeOptions& options)
        : mInput(input), mOptions(options), mCostsToEnd(CostsToEnd(input)) {
        mCutoff = mCostsToEnd[input.Start()] + beam + options.delta;
    }

    CompactLattice Run() {
        if (!std::isfinite(mCutoff)) {
            return {};
        }
        Reach({{mInput.Start(), {}}}, 0);
        while (!mAgenda.empty()) {
            const auto [pathCost, state] = mAgenda.top();
            mAgenda.pop();
            if (mBytes > mOptions.max_mem) {
                LimitBeam(pathCost);
            }
            if (pathCost <= mCutoff && !mPending[state].subset.empty()) {
                Expand(state);
            }
        }
        return std::move(mOutput);
    }

private:
    struct Pending {
        Subset subset;  // empty once it is expanded
        double costFromStart;
    };
    using AgendaEntry = std::pair<double, StateId>;

    // The paths that have been begun at this cost are still completed.
    void LimitBeam(double pathCost) {
        if (!std::exchange(mLimited, true)) {
            KALDI_WARNING("Lattice needs more than ", mOptions.max_mem, " bytes: narrowing its beam");
            mCutoff = std::min(mCutoff, pathCost + mOptions.delta);
        }
    }

    // Equal for subsets that can stand for one another.
    std::vector<int64_t> KeyOf(const Subset& subset) const {
        std::vector<int64_t> key;
        for (const auto& [state, weight] : subset) {
            key.insert(key.end(), {state, std::llround(weight.costs.graph_cost / mOptions.delta),
                                   std::llround(weight.costs.acoustic_cost / mOptions.delta),
                                   static_cast<int64_t>(weight.transition_ids.size())});
            key.insert(key.end(), weight.transition_ids.begin(), weight.transition_ids.end());
        }
        return key;
    }

    StateId Reach(Subset subset, double costFromStart) {
        double costToEnd = kInfiniteCost;
        for (const auto& [state, weight] : subset) {
            costToEnd = std::min(costToEnd, weight.costs.Total() + mCostsToEnd[state]);
        }
        const auto [entry, isNew] = mStateOfKey.emplace(KeyOf(subset), static_cast<StateId>(mPending.size()));
        const StateId state = entry->second;
        if (isNew) {
            mBytes += static_cast<int64_t>(entry->first.size() * sizeof(int64_t) + subset.size() * sizeof(Subset));
            mPending.push_back({std::move(subset), costFromStart});
            mOutput.states.emplace_back();
        }
        mPending[state].costFromStart = std::min(mPending[state].costFromStart, costFromStart);
        mAgenda.emplace(costFromStart + costToEnd, state);
        return state;
    }

    static void Offer(const CompactLatticeWeight& before, const LatticeArc& arc, Subset* subset) {
        const LatticeWeight costs = before.costs + arc.weight;
        const auto [member, isNew] = subset->try_emplace(arc.nextstate);
        if (isNew || costs.Total() < member->second.costs.Total()) {
            member->second = {costs, before.transition_ids};
            if (arc.ilabel != 0) {
                member->second.transition_ids.push_back(arc.ilabel);
            }
        }
    }

    void Expand(StateId state) {
        Subset members = std::exchange(mPending[state].subset, {});
        const double costFromStart = mPending[state].costFromStart;
        std::optional<CompactLatticeWeight> final;
        std::map<int32_t, Subset> afterWord;
        // Arcs lead to higher states, so each member has its best weight by the time that it is the lowest.
        for (; !members.empty(); members.erase(members.begin())) {
            const auto& [source, weight] = *members.begin();
            const double cost = costFromStart + weight.costs.Total();
            const LatticeWeight ending = weight.costs + mInput.Final(source);
            if (costFromStart + ending.Total() <= mCutoff && (!final || ending.Total() < final->costs.Total())) {
                final = {ending, weight.transition_ids};
            }
            for (const LatticeArc& arc : mInput.Arcs(source)) {
                if (cost + arc.weight.Total() + mCostsToEnd[arc.nextstate] <= mCutoff) {
                    Offer(weight, arc, arc.olabel == 0 ? &members : &afterWord[arc.olabel]);
                }
            }
        }
        mOutput.states[state].final = std::move(final);
        for (auto& [word, subset] : afterWord) {
            CompactLatticeWeight weight = FactorOut(&subset);
            const StateId next = Reach(std::move(subset), costFromStart + weight.costs.Total());
            mOutput.states[state].arcs.push_back({word, std::move(weight), next});
        }
    }

    const Lattice& mInput;
    const DeterminizeLatticeOptions& mOptions;
    const std::vector<double> mCostsToEnd;
    double mCutoff;
    int64_t mBytes = 0;
    bool mLimited = false;
    CompactLattice mOutput;
    std::vector<Pending> mPending;  // by output state
    std::map<std::vector<int64_t>, StateId> mStateOfKey;
    std::priority_queue<AgendaEntry, std::vector<AgendaEntry>, std::greater<>> mAgenda;
};

}  // namespace

CompactLattice DeterminizeLatticePruned(const Lattice& lattice, float beam, const DeterminizeLatticeOptions& options) {
    return lattice.Start() == kNoStateId ? CompactLattice() : Determinizer(lattice, beam, options).Run();
}

}  // namespace kaldi
