// Weighted subset construction for transducers, with input epsilons removed on the way.
//
// A state of the result stands for a set of members: the states that the input read so far leads to, each with the
// outputs and the cost that are still owed on the way there.

#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/graph_common.h"
#include "toolkit/fstext/label_strings.h"
#include "toolkit/io/error.h"

namespace kaldi {

using namespace graph;

namespace {

// A graph that cannot be determinised yields new sets for ever, so the work is capped. Decoding graphs take a few
// units for each of their states and arcs.
constexpr size_t kWorkPerElement = 64;
constexpr size_t kWorkForAnyGraph = size_t{1} << 22;

struct Member {
    StateId state;
    LabelStrings::Id outputs;
    float cost;
};

// A member after it has read `input`.
struct Move {
    Label input;
    Member member;
};

void RequireSameOutputs(const Member& a, const Member& b) {
    if (a.outputs != b.outputs) {
        KALDI_ERROR("The graph is not functional: one input has two outputs");
    }
}

class Determinizer {
public:
    Determinizer(const Graph& source, float delta)
        : mSource(source),
          mDelta(delta),
          mWorkLeft(kWorkForAnyGraph + kWorkPerElement * (source.NumStates() + fst::CountArcs(source))),
          mPlaceInClosure(source.NumStates(), kNowhere),
          mLoneStates(source.NumStates(), fst::kNoStateId) {}

    Graph Run() {
        mResult.SetStart(StateFor({{mSource.Start(), LabelStrings::kEmpty, 0}}));
        for (size_t next = 0; next < mSubsets.size(); ++next) {
            const Subset subset = mSubsets[next];
            CloseOverEpsilons(subset);
            AddFinal(subset.state);
            AddArcs(subset.state);
        }
        return std::move(mResult);
    }

private:
    static constexpr int32_t kNowhere = -1;

    // A state of the result and its members before closure: mMembers[first] and on, ordered by state.
    struct Subset {
        StateId state;
        uint32_t size;
        size_t first;
    };

    struct Reached {
        Member member;
        double unsent;  // the share of the member's probability that its epsilon arcs have not carried on yet
        bool queued;
    };

    void Spend(size_t work) {
        if (work > mWorkLeft) {
            KALDI_ERROR("The graph cannot be determinised");
        }
        mWorkLeft -= work;
    }

    Member Follow(const Member& from, float cost, const Arc& arc) {
        const auto outputs = arc.olabel == kEpsilon ? from.outputs : mStrings.Append(from.outputs, arc.olabel);
        return {arc.nextstate, outputs, cost + arc.weight.Value()};
    }

    // Fills mClosure.
    void CloseOverEpsilons(const Subset& subset) {
        mClosure.clear();
        mQueue.clear();
        for (size_t i = 0; i < subset.size; ++i) {
            Reach(mMembers[subset.first + i]);
        }
        for (size_t next = 0; next < mQueue.size(); ++next) {
            const Reached from = mClosure[mQueue[next]];
            mClosure[mQueue[next]] = {from.member, kImpossible, false};
            Spend(mSource.NumArcs(from.member.state));
            for (const Arc& arc : ArcsOf(mSource, from.member.state)) {
                if (arc.ilabel == kEpsilon && arc.weight != Weight::Zero()) {
                    Reach(Follow(from.member, static_cast<float>(from.unsent), arc));
                }
            }
        }
        for (const Reached& reached : mClosure) {
            mPlaceInClosure[reached.member.state] = kNowhere;
        }
    }

    void Reach(const Member& member) {
        int32_t& place = mPlaceInClosure[member.state];
        bool changed = true;
        if (place == kNowhere) {
            place = static_cast<int32_t>(mClosure.size());
            mClosure.push_back({member, member.cost, false});
        } else {
            Reached& known = mClosure[place];
            const float before = known.member.cost;
            Merge(member, known.member);
            known.unsent = AddAsProbabilities(known.unsent, member.cost);
            changed = before - known.member.cost > mDelta;
        }
        if (changed && !mClosure[place].queued && mSource.NumInputEpsilons(member.state) > 0) {
            mClosure[place].queued = true;
            mQueue.push_back(place);
        }
    }

    static void Merge(const Member& member, Member& into) {
        RequireSameOutputs(member, into);
        into.cost = static_cast<float>(AddAsProbabilities(into.cost, member.cost));
    }

    void AddFinal(StateId state) {
        std::optional<Member> end;
        for (const Reached& reached : mClosure) {
            if (IsFinal(mSource, reached.member.state)) {
                Member member = reached.member;
                member.cost += mSource.Final(member.state).Value();
                if (end) {
                    Merge(member, *end);
                } else {
                    end = member;
                }
            }
        }
        if (end && end->outputs == LabelStrings::kEmpty) {
            mResult.SetFinal(state, end->cost);
        } else if (end) {
            const StateId last = mResult.AddState();
            mResult.SetFinal(last, Weight::One());
            AddChain(state, kEpsilon, end->outputs, end->cost, last);
        }
    }

    void AddArcs(StateId state) {
        mMoves.clear();
        for (const Reached& reached : mClosure) {
            Spend(1 + mSource.NumArcs(reached.member.state));
            for (const Arc& arc : ArcsOf(mSource, reached.member.state)) {
                if (arc.ilabel != kEpsilon && arc.weight != Weight::Zero()) {
                    mMoves.push_back({arc.ilabel, Follow(reached.member, reached.member.cost, arc)});
                }
            }
        }
        std::sort(mMoves.begin(), mMoves.end(), [](const Move& a, const Move& b) {
            return std::tie(a.input, a.member.state) < std::tie(b.input, b.member.state);
        });

        for (auto move = mMoves.begin(); move != mMoves.end();) {
            const Label input = move->input;
            mTargets.clear();
            for (; move != mMoves.end() && move->input == input; ++move) {
                if (!mTargets.empty() && mTargets.back().state == move->member.state) {
                    Merge(move->member, mTargets.back());
                } else {
                    mTargets.push_back(move->member);
                }
            }
            AddArc(state, input, mTargets);
        }
    }

    // The arc takes what all targets owe; they keep the rest.
    void AddArc(StateId from, Label input, std::vector<Member>& targets) {
        double cost = kImpossible;
        LabelStrings::Id outputs = targets.front().outputs;
        for (const Member& target : targets) {
            Spend(mStrings.Length(target.outputs));
            cost = AddAsProbabilities(cost, target.cost);
            outputs = mStrings.CommonPrefix(outputs, target.outputs);
        }
        if (!std::isfinite(cost)) {
            KALDI_ERROR("A cost is out of range");
        }
        for (Member& target : targets) {
            target.cost = static_cast<float>(target.cost - cost);
            target.outputs = mStrings.DropFront(target.outputs, mStrings.Length(outputs));
        }
        AddChain(from, input, outputs, static_cast<float>(cost), StateFor(targets));
    }

    // One arc, or one for each output if there are several. The first has the input and the cost.
    void AddChain(StateId from, Label input, LabelStrings::Id outputs, float cost, StateId to) {
        Arc arc(input, kEpsilon, cost, to);
        for (const Label output : mStrings.Labels(outputs)) {
            if (arc.olabel != kEpsilon) {
                arc.nextstate = mResult.AddState();
                mResult.AddArc(std::exchange(from, arc.nextstate), arc);
                arc = Arc(kEpsilon, kEpsilon, Weight::One(), to);
            }
            arc.olabel = output;
        }
        mResult.AddArc(from, arc);
    }

    // The state with these members, or with members whose costs are within delta of theirs.
    StateId StateFor(const std::vector<Member>& members) {
        if (members.size() == 1) {  // the usual case, and it owes nothing
            StateId& state = mLoneStates[members.front().state];
            if (state == fst::kNoStateId) {
                state = AddSubset(members);
            }
            return state;
        }

        // Sets that differ only in their costs can be many, so the key also holds a band of the mean cost.
        // An equal set's mean is within delta of ours, and so in the band of one end of that range.
        uint64_t hash = 0;
        double meanCost = 0;
        for (const Member& member : members) {
            hash = (hash ^ PairKey(member.outputs, member.state)) * kHashMultiplier;
            meanCost += member.cost / static_cast<double>(members.size());
        }
        const auto keyAt = [&](double cost) { return hash + std::hash<double>()(std::floor(cost / (2 * mDelta))); };
        for (const double cost : {meanCost - mDelta, meanCost + mDelta}) {
            const auto [first, last] = mSubsetsByKey.equal_range(keyAt(cost));
            for (auto candidate = first; candidate != last; ++candidate) {
                if (HasMembers(mSubsets[candidate->second], members)) {
                    return mSubsets[candidate->second].state;
                }
            }
        }
        mSubsetsByKey.emplace(keyAt(meanCost), mSubsets.size());
        return AddSubset(members);
    }

    bool HasMembers(const Subset& subset, const std::vector<Member>& members) {
        Spend(members.size());
        const Member* own = &mMembers[subset.first];
        return std::equal(
            own, own + subset.size, members.begin(), members.end(), [&](const Member& a, const Member& b) {
                return a.state == b.state && a.outputs == b.outputs && std::abs(a.cost - b.cost) <= mDelta;
            });
    }

    StateId AddSubset(const std::vector<Member>& members) {
        mSubsets.push_back({mResult.AddState(), static_cast<uint32_t>(members.size()), mMembers.size()});
        mMembers.insert(mMembers.end(), members.begin(), members.end());
        return mSubsets.back().state;
    }

    static constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15;

    const Graph& mSource;
    const float mDelta;
    size_t mWorkLeft;
    Graph mResult;
    LabelStrings mStrings;

    std::vector<int32_t> mPlaceInClosure;  // by source state
    std::vector<StateId> mLoneStates;      // by source state: the result state whose only member it is
    std::vector<Subset> mSubsets;          // in the order in which they are found and expanded
    std::vector<Member> mMembers;
    std::unordered_multimap<uint64_t, size_t> mSubsetsByKey;

    // Reused from one subset to the next.
    std::vector<Reached> mClosure;
    std::vector<int32_t> mQueue;
    std::vector<Move> mMoves;
    std::vector<Member> mTargets;
};

}  // namespace

void DeterminizeStarInLog(Graph* graph, float delta) {
    RequireValid(*graph);
    *graph = graph->Start() == fst::kNoStateId ? Graph() : Determinizer(*graph, delta).Run();
}

}  // namespace kaldi
