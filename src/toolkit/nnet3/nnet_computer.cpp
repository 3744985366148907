/*
 * Evaluates a network piece by piece as input frames arrive, with one window of consecutive rows
 * for each node. A call first drops rows that no later step can read, then appends the input and
 * goes through the plan's groups in order, letting each node compute as many new rows as its
 * sources allow. A node's input is an expression tree, which is walked once to see whether a value
 * exists and again to add it up. The windows carry the state from call to call, so the pieces of a
 * stream must come in order.
 */
#include "toolkit/nnet3/nnet_computer.h"

#include <algorithm>
#include <limits>

#include "toolkit/io/error.h"

namespace kaldi::nnet3 {
namespace {

using Kind = Descriptor::Kind;

// The % operator keeps the sign of a negative time, and left context makes times negative. For
// time -1 and modulus 3 it gives -1, which becomes 2 here.
int32 Modulo(int32 time, int32 modulus) {
    return (time % modulus + modulus) % modulus;
}

// The time at which a descriptor evaluates its parts.
int32 TimeOfParts(const Descriptor& descriptor, int32 time) {
    if (descriptor.kind == Kind::kRound) {
        // Rounds down, not towards zero: time -1 with multiple 3 goes to -3.
        return time - Modulo(time, descriptor.number);
    }
    return descriptor.kind == Kind::kOffset ? time + descriptor.number : time;
}

const Descriptor& SwitchedPart(const Descriptor& descriptor, int32 time) {
    return descriptor.parts[Modulo(time, static_cast<int32>(descriptor.parts.size()))];
}

}  // namespace

void NnetComputer::Window::DropBefore(int32 time) {
    // The clamp lets a caller pass any time: one before the window drops nothing, and one past it
    // drops all rows. As `begin` grows by the rows removed, End() does not change, so the node
    // goes on where it stopped.
    const int32 count = std::clamp(time, begin, End()) - begin;
    rows.DropFirstRows(count);
    exists.erase(exists.begin(), exists.begin() + count);
    begin += count;
}

NnetComputer::NnetComputer(const Nnet& nnet, const ComputationPlan& plan)
    : mNodes(nnet.Nodes()), mPlan(plan), mWindows(mNodes.size()) {
    for (size_t index = 0; index < mNodes.size(); ++index) {
        mWindows[index].begin = plan.nodes[index].firstTime;
        mWindows[index].rows.Resize(0, mNodes[index].dim);
    }
}

SubMatrix<BaseFloat> NnetComputer::Advance(const MatrixBase<BaseFloat>& input) {
    Window& inputs = mWindows[mPlan.input];
    if (input.NumCols() != inputs.rows.NumCols()) {
        KALDI_ERROR("The network cannot take features of dimension ", input.NumCols());
    }
    // Done at the start of a call, because the rows returned by the previous call had to last
    // until now.
    DropUnneededRows();
    inputs.rows.AppendRows(input.NumRows()).CopyFromMat(input);
    inputs.exists.resize(inputs.rows.NumRows(), true);

    const Window& outputs = mWindows[mPlan.output];
    const int32 keptOutputs = outputs.rows.NumRows();
    // With input up to frame 29 and a right context of 5, the end is 25, so frame 24 is the last
    // output.
    const int32 outputEnd = inputs.End() - mPlan.rightContext;
    for (const std::vector<int32>& group : mPlan.groups) {
        // The nodes of a recurrence take turns, each going as far as the others allow.
        for (bool progress = true; progress;) {
            progress = false;
            for (const int32 index : group) {
                progress |= AdvanceNode(index, outputEnd);
            }
        }
    }
    return outputs.rows.RowRange(keptOutputs, outputs.rows.NumRows() - keptOutputs);
}

void NnetComputer::DropUnneededRows() {
    // A node that is nobody's source keeps this maximum and loses all its rows.
    mFirstNeeded.assign(mWindows.size(), std::numeric_limits<int32>::max());
    for (const std::vector<int32>& group : mPlan.groups) {
        for (const int32 index : group) {
            for (const auto& dependency : mPlan.nodes[index].dependencies) {
                int32& first = mFirstNeeded[dependency.source];
                // The reader's next row is at its End(). If that is 20 and it looks back 3, the
                // source must keep rows from 17 on.
                first = std::min(first, mWindows[index].End() + dependency.minOffset);
            }
        }
    }
    for (size_t index = 0; index < mWindows.size(); ++index) {
        mWindows[index].DropBefore(mFirstNeeded[index]);
    }
}

// False if the node is far enough, or has to wait for another.
bool NnetComputer::AdvanceNode(int32 index, int32 outputEnd) {
    const Node& node = mNodes[index];
    Window& window = mWindows[index];
    int32 end = outputEnd + mPlan.nodes[index].lead;
    for (const auto& dependency : mPlan.nodes[index].dependencies) {
        // A source that ends at 30, read up to 2 ahead, allows times below 28. A node that reads
        // itself at -1 may go to its own End() + 1, hence one row a turn.
        end = std::min(end, mWindows[dependency.source].End() - dependency.maxOffset);
    }
    const int32 begin = window.End();
    if (end <= begin) {
        return false;
    }

    const std::vector<int32>& offsets = node.TimeOffsets();
    mGathered.Resize(end - begin, node.JoinedInputDim());
    for (int32 time = begin; time < end; ++time) {
        // The value needs its input at every offset. Otherwise the row is marked as absent and
        // nothing is gathered for it, but it still takes its place, so that row numbers keep
        // matching times.
        const bool exists = std::all_of(offsets.begin(), offsets.end(),
                                        [&](int32 offset) { return Exists(node.input, time + offset); });
        window.exists.push_back(exists);
        for (size_t i = 0; exists && i < offsets.size(); ++i) {
            Add(node.input, time + offsets[i], 1, mGathered.RowData(time - begin) + i * node.input.dim);
        }
    }
    // Appended only after gathering, since a recurrent node reads its own earlier rows through the
    // same window.
    SubMatrix<BaseFloat> values = window.rows.AppendRows(end - begin);
    if (node.component != nullptr) {
        node.component->propagate(mGathered, &values);
    } else {
        values.CopyFromMat(mGathered);
    }
    return true;
}

bool NnetComputer::Exists(const Descriptor& descriptor, int32 time) const {
    if (descriptor.kind == Kind::kNode) {
        return mWindows[descriptor.node].Has(time);
    }
    if (descriptor.kind == Kind::kSwitch) {
        return Exists(SwitchedPart(descriptor, time), time);
    }
    // A constant has no parts and so exists at any time. The first part of an optional kind is
    // passed over: kIfDefined then holds regardless, while kFailover depends on its second part.
    return std::all_of(descriptor.parts.begin(), descriptor.parts.end(), [&](const Descriptor& part) {
        return descriptor.IsOptional(part) || Exists(part, TimeOfParts(descriptor, time));
    });
}

// Adds `scale` times the value of a descriptor that exists.
void NnetComputer::Add(const Descriptor& descriptor, int32 time, BaseFloat scale, BaseFloat* row) const {
    switch (descriptor.kind) {
        case Kind::kNode: {
            const Window& window = mWindows[descriptor.node];
            const BaseFloat* values = window.rows.RowData(time - window.begin) + descriptor.number;
            std::transform(row, row + descriptor.dim, values, row,
                           [scale](BaseFloat sum, BaseFloat value) { return sum + scale * value; });
            break;
        }
        case Kind::kConst:
            std::for_each(row, row + descriptor.dim, [&](BaseFloat& sum) { sum += scale * descriptor.real; });
            break;
        case Kind::kScale:
            // Scales multiply on the way down, so 0.5 inside 0.5 adds a quarter of the value.
            Add(descriptor.parts.front(), time, scale * descriptor.real, row);
            break;
        case Kind::kSwitch:
            Add(SwitchedPart(descriptor, time), time, scale, row);
            break;
        case Kind::kIfDefined:
        case Kind::kFailover:
            // Asked again here, because knowing that the whole exists does not tell which part
            // supplies it.
            if (Exists(descriptor.parts.front(), time)) {
                Add(descriptor.parts.front(), time, scale, row);
            } else if (descriptor.kind == Kind::kFailover) {
                Add(descriptor.parts.back(), time, scale, row);
            }
            break;
        default:
            for (const Descriptor& part : descriptor.parts) {
                Add(part, TimeOfParts(descriptor, time), scale, row);
                // Appended parts of 40 and 100 columns land at columns 0 and 40. For the other
                // kinds the row stays put, so parts add up in the same columns.
                row += descriptor.kind == Kind::kAppend ? part.dim : 0;
            }
    }
}

}  // namespace kaldi::nnet3
