#pragma once

#include <vector>

#include "toolkit/nnet3/computation_plan.h"

namespace kaldi::nnet3 {

// Runs a network over one stream. Every value is computed once and kept only while it can still be read. Outside a
// recurrence a node computes all its new rows at once. For one thread; the network and its plan must outlive it.
class NnetComputer {
public:
    NnetComputer(const Nnet& nnet, const ComputationPlan& plan);

    // Takes the next input frames, of which the very first is frame -leftContext, and gives the output frames that they
    // complete, from frame 0 on. The result is valid until the next call.
    SubMatrix<BaseFloat> Advance(const MatrixBase<BaseFloat>& input);

private:
    // The values of a node from time `begin` on.
    struct Window {
        int32 begin = 0;
        Matrix<BaseFloat> rows;
        std::vector<bool> exists;

        int32 End() const { return begin + rows.NumRows(); }
        bool Has(int32 time) const { return time >= begin && exists[time - begin]; }
        void DropBefore(int32 time);
    };

    void DropUnneededRows();
    bool AdvanceNode(int32 index, int32 outputEnd);
    bool Exists(const Descriptor& descriptor, int32 time) const;
    void Add(const Descriptor& descriptor, int32 time, BaseFloat scale, BaseFloat* row) const;

    const std::vector<Node>& mNodes;
    const ComputationPlan& mPlan;
    std::vector<Window> mWindows;
    std::vector<int32> mFirstNeeded;
    Matrix<BaseFloat> mGathered;
};

}  // namespace kaldi::nnet3
