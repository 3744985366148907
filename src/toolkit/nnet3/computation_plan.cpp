/*
 * Works out from a network's descriptors which nodes must run, in which order and over which
 * times, so that it can be computed on a stream. Planner first collects the range of times that
 * each node reads and groups the nodes into recurrences. It then spreads from the output to the
 * sources how far ahead each must be computed, then how far back, and last bounds the memory.
 * Grouper serves both to form the groups and, with a filter on the dependencies, to refuse cycles.
 */
#include "toolkit/nnet3/computation_plan.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"

namespace kaldi::nnet3 {
namespace {

using Kind = Descriptor::Kind;
using Dependency = ComputationPlan::Dependency;
using Groups = std::vector<std::vector<int32>>;
using Filter = std::function<bool(int32 node, const Dependency& dependency)>;

// Far before any time that is read, with room to add offsets.
constexpr int32 kLongAgo = std::numeric_limits<int32>::min() / 2;

// The most values that the nodes' buffers may hold together.
constexpr int64 kMaxBufferedValues = 1 << 25;

// Finds the strongly connected components of the graph (Tarjan), sources before their readers.
class Grouper {
public:
    Grouper(const ComputationPlan& plan, Filter follow)
        : mPlan(plan), mFollow(std::move(follow)), mDepth(plan.nodes.size(), kUnseen) {}

    // Adds the groups that `node` depends on. Returns the least depth of the stack that it reaches back to.
    int32 Visit(int32 node) {
        // A node's depth is kUnseen, its position on the stack while its group is open, or
        // kGrouped. As kGrouped is the largest int32, a finished source does not lower its
        // reader's reach.
        if (mDepth[node] != kUnseen) {
            return mDepth[node];
        }
        // The depth is set before the sources are visited, so that a cycle that comes back here
        // gets it at once instead of recursing forever.
        const int32 depth = mDepth[node] = static_cast<int32>(mStack.size());
        mStack.push_back(node);
        int32 reach = kGrouped;
        for (const Dependency& dependency : mPlan.nodes[node].dependencies) {
            reach = mFollow(node, dependency) ? std::min(reach, Visit(dependency.source)) : reach;
        }
        // Equal means that a path leads back to this very node, as when it reads itself. Less
        // means that it leads to a node further down the stack, which in turn depends on this one.
        if (reach <= depth) {
            nodeOnCycle = node;
        }
        // A node further down closes the group, so this one stays on the stack for it.
        if (reach < depth) {
            return reach;
        }
        // What lies on the stack from this node up is one group. The groups of its sources were
        // added during the visits above, which puts sources first.
        std::vector<int32>& group = groups.emplace_back(mStack.begin() + depth, mStack.end());
        mStack.resize(depth);
        std::sort(group.begin(), group.end());
        for (const int32 member : group) {
            mDepth[member] = kGrouped;
        }
        return kGrouped;
    }

    Groups groups;
    int32 nodeOnCycle = -1;

private:
    static constexpr int32 kUnseen = -1;
    static constexpr int32 kGrouped = std::numeric_limits<int32>::max();

    const ComputationPlan& mPlan;
    const Filter mFollow;
    std::vector<int32> mDepth;
    std::vector<int32> mStack;
};

class Planner {
public:
    explicit Planner(const Nnet& nnet) : mNodes(nnet.Nodes()) {
        mPlan.input = nnet.NodeIndex("input");
        mPlan.output = nnet.NodeIndex("output");
        mPlan.nodes.resize(mNodes.size());
    }

    // CheckSize needs both the leads and the first times, so it comes last. The plan is moved out,
    // so this works once.
    ComputationPlan Plan() {
        FindDependencies();
        FindLeads();
        FindFirstTimes();
        CheckSize();
        return std::move(mPlan);
    }

private:
    void FindDependencies() {
        for (size_t index = 0; index < mNodes.size(); ++index) {
            const std::vector<int32>& offsets = mNodes[index].TimeOffsets();
            const auto [min, max] = std::minmax_element(offsets.begin(), offsets.end());
            // The source 0 is a placeholder that AddDependencies replaces at each node it finds.
            // The range starts as the component's own offsets, and the descriptor's are added to
            // it.
            AddDependencies(mNodes[index].input, {0, *min, *max, true}, &mPlan.nodes[index].dependencies);
        }
        // Starting from the output alone leaves unused nodes in no group, so the checks on inputs
        // and periods below pass over them.
        Grouper grouper(mPlan, [](int32, const Dependency&) { return true; });
        grouper.Visit(mPlan.output);
        mPlan.groups = std::move(grouper.groups);
        for (const std::vector<int32>& group : mPlan.groups) {
            mUsed.insert(mUsed.end(), group.begin(), group.end());
        }
        for (const int32 index : mUsed) {
            if (mNodes[index].isInput && index != mPlan.input) {
                KALDI_ERROR("The network needs the input ", mNodes[index].name,
                            "; models that need i-vectors are not supported");
            }
        }
        if (!mNodes[mPlan.output].isOutput || !mNodes[mPlan.input].isInput ||
            std::count(mUsed.begin(), mUsed.end(), mPlan.input) == 0) {
            KALDI_ERROR("The output node \"output\" must depend on the input node \"input\"");
        }
        for (const int32 index : mUsed) {
            ExtendPeriod(mNodes[index].input);
        }
    }

    // `when` holds the times at which the descriptor is evaluated.
    static void AddDependencies(const Descriptor& descriptor, Dependency when, std::vector<Dependency>* dependencies) {
        // Descends with a range of times and records it at each node. For Offset(Round(x, 3), -1)
        // the range 0 to 0 becomes -1 to -1, then -3 to -1, as Round goes back by at most 2
        // frames.
        if (descriptor.kind == Kind::kNode) {
            when.source = descriptor.node;
            dependencies->push_back(when);
        } else if (descriptor.kind == Kind::kOffset) {
            when.minOffset += descriptor.number;
            when.maxOffset += descriptor.number;
        } else if (descriptor.kind == Kind::kRound) {
            when.minOffset -= descriptor.number - 1;
        }
        // Whatever lies below an optional part stays optional. The flag is worked out afresh for
        // each part, so that an optional one does not affect the next.
        const bool required = when.required;
        for (const Descriptor& part : descriptor.parts) {
            when.required = required && !descriptor.IsOptional(part);
            AddDependencies(part, when, dependencies);
        }
    }

    void ExtendPeriod(const Descriptor& descriptor) {
        if (descriptor.kind == Kind::kReplaceIndex) {
            KALDI_ERROR("ReplaceIndex cannot be run on a stream; models that need i-vectors are not supported");
        }
        if (descriptor.kind == Kind::kRound || descriptor.kind == Kind::kSwitch) {
            // The least common multiple covers all of them at once: a Round to 3 frames and a
            // Switch of 2 parts together repeat every 6 frames.
            const int64 modulus = descriptor.kind == Kind::kRound ? descriptor.number : descriptor.parts.size();
            mPlan.period = CheckedTime(std::lcm<int64>(mPlan.period, modulus), "The period of Round and Switch");
        }
        for (const Descriptor& part : descriptor.parts) {
            ExtendPeriod(part);
        }
    }

    void FindLeads() {
        // A source must run as far ahead as its most demanding reader. If the output reads x up to
        // t + 2 and x reads the input up to t + 1, the input's lead is 3. A recurrence that looks
        // back brings nothing larger on its second lap and settles; one that looks ahead grows
        // until CheckedTime raises the error.
        const std::vector<int32> leads = Spread(kLongAgo, [](int32 lead, const Dependency& dependency, int32 known) {
            return std::max(known,
                            CheckedTime(lead + dependency.maxOffset, "The context (is there a backward recurrence?)"));
        });
        for (const int32 index : mUsed) {
            mPlan.nodes[index].lead = leads[index];
        }
        mPlan.rightContext = std::max(0, leads[mPlan.input]);
        // The offsets around a cycle add up to zero exactly if none of its steps leaves any slack.
        SortWithoutCycles([&](int32 node, const Dependency& dependency) {
            // The call is made for its error, not for the order. A recurrence from t - 1 has a
            // step that falls short of its source's lead, which breaks the cycle, so it is
            // accepted.
            return leads[node] + dependency.maxOffset == leads[dependency.source];
        });
    }

    void FindFirstTimes() {
        // With no cycle among the required dependencies, the walk for the left context below comes
        // to an end, and sources can be settled before their readers.
        const std::vector<int32> order =
            SortWithoutCycles([](int32, const Dependency& dependency) { return dependency.required; });
        const std::vector<int32> required =
            Spread(-kLongAgo, [](int32 time, const Dependency& dependency, int32 known) {
                return dependency.required
                           ? std::min(known, CheckedTime(time + dependency.minOffset, "The left context"))
                           : known;
            });
        // If no chain of required reads reaches the input, its time is still the far future, and
        // the context comes out as 0.
        mPlan.leftContext = std::max(0, -required[mPlan.input]);

        mEarliest.resize(mNodes.size());
        // Sources come first in this order, so Earliest finds their times ready. A component that
        // reads from t - 1 on, over an input that begins at -5, has its first value at -4.
        for (const int32 index : order) {
            const std::vector<int32>& offsets = mNodes[index].TimeOffsets();
            mEarliest[index] = index == mPlan.input
                                   ? -mPlan.leftContext
                                   : Earliest(mNodes[index].input) - *std::min_element(offsets.begin(), offsets.end());
        }
        // Optional reads count here too, so a recurrence walks back lap by lap until its source's
        // earliest time stops it. Without such a bound the walk ends in the error.
        const std::vector<int32> firstTimes =
            Spread(-kLongAgo, [this](int32 time, const Dependency& dependency, int32 known) {
                const int32 first = std::max(time + dependency.minOffset, mEarliest[dependency.source]);
                return std::min(known, CheckedTime(first, "The history (is there a recurrence without a beginning?)"));
            });
        for (const int32 index : mUsed) {
            mPlan.nodes[index].firstTime = firstTimes[index];
        }
        // The input is planned from the start of the left context, even if its readers begin
        // later.
        mPlan.nodes[mPlan.input].firstTime = -mPlan.leftContext;
    }

    // A time before which the descriptor does not exist.
    int32 Earliest(const Descriptor& descriptor) const {
        if (descriptor.kind == Kind::kNode) {
            return mEarliest[descriptor.node];
        }
        // A Switch needs only one of its parts at a time.
        const bool needsAll = descriptor.kind != Kind::kSwitch;
        // A descriptor without required parts, such as Const or IfDefined, keeps the start value
        // and so exists at any time. If the parts begin at -4 and -2, a Sum begins at -2 and a
        // Switch at -4.
        int32 time = needsAll ? kLongAgo : -kLongAgo;
        for (const Descriptor& part : descriptor.parts) {
            if (!descriptor.IsOptional(part)) {
                time = needsAll ? std::max(time, Earliest(part)) : std::min(time, Earliest(part));
            }
        }
        // Offset(x, 2) exists 2 frames earlier than x, as it reads x ahead.
        return descriptor.kind == Kind::kOffset ? time - descriptor.number : time;
    }

    void CheckSize() const {
        constexpr int64 kRowsOfAChunk = 32;
        int64 values = 0;
        for (const int32 index : mUsed) {
            const Node& node = mNodes[index];
            // A lead of 3, a first time of -5 and a period of 3 count as 8 + 3 + 32 = 43 rows,
            // each as wide as the node's values and its joined input together.
            const int64 rows =
                std::max(0, mPlan.nodes[index].lead - mPlan.nodes[index].firstTime) + mPlan.period + kRowsOfAChunk;
            values += rows * (node.dim + node.JoinedInputDim());
        }
        if (values > kMaxBufferedValues) {
            KALDI_ERROR("The network is too large: it would buffer ", values, " values");
        }
    }

    // The limit also ends those walks in Spread that a cycle would otherwise keep going.
    static int32 CheckedTime(int64 frames, const char* what) {
        if (!IsOffset(frames)) {
            KALDI_ERROR(what, " exceeds ", kMaxContext, " frames");
        }
        return static_cast<int32>(frames);
    }

    // Starts with 0 at the output, and passes values on to the sources until none changes.
    // update(the reader's value, the dependency, the source's value) gives the source's new value.
    template <typename Update>
    std::vector<int32> Spread(int32 initial, Update update) const {
        std::vector<int32> values(mNodes.size(), initial);
        values[mPlan.output] = 0;
        for (std::vector<int32> pending = {mPlan.output}; !pending.empty();) {
            const int32 node = pending.back();
            pending.pop_back();
            for (const Dependency& dependency : mPlan.nodes[node].dependencies) {
                const int32 value = update(values[node], dependency, values[dependency.source]);
                // Only a change is passed on. The updates move a value one way, up for leads and
                // down for times, so a walk settles or runs into CheckedTime.
                if (std::exchange(values[dependency.source], value) != value) {
                    pending.push_back(dependency.source);
                }
            }
        }
        return values;
    }

    // The used nodes, sources first. The dependencies that pass the filter must form no cycle.
    std::vector<int32> SortWithoutCycles(Filter follow) const {
        // The filter can cut nodes off from the output, so the search starts from every used node.
        Grouper grouper(mPlan, std::move(follow));
        for (const int32 index : mUsed) {
            grouper.Visit(index);
        }
        if (grouper.nodeOnCycle >= 0) {
            KALDI_ERROR("Node ", mNodes[grouper.nodeOnCycle].name, " cannot be computed without itself");
        }
        std::vector<int32> order;
        // No cycle was found, so each group holds a single node.
        for (const std::vector<int32>& group : grouper.groups) {
            order.push_back(group.front());
        }
        return order;
    }

    const std::vector<Node>& mNodes;
    ComputationPlan mPlan;
    std::vector<int32> mUsed;      // the nodes that the output depends on
    std::vector<int32> mEarliest;  // for each node, a time before which it does not exist
};

}  // namespace

ComputationPlan MakeComputationPlan(const Nnet& nnet) {
    return Planner(nnet).Plan();
}

}  // namespace kaldi::nnet3
