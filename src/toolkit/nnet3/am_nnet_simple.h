#pragma once

#include <iosfwd>

#include "toolkit/matrix/vector.h"
#include "toolkit/nnet3/computation_plan.h"
#include "toolkit/nnet3/nnet.h"

namespace kaldi::nnet3 {

// An nnet3 acoustic model: what follows the transition model in a model file.
class AmNnetSimple {
public:
    // See Nnet::Read. A network that cannot be run on a stream (MakeComputationPlan) is an error too.
    void Read(std::istream& is, bool binary, bool half);

    const Nnet& GetNnet() const { return mNnet; }
    Nnet ReleaseNnet() && { return std::move(mNnet); }
    const ComputationPlan& Plan() const { return mPlan; }

    // The probability of each pdf; empty in a model that is used without priors.
    const Vector<BaseFloat>& Priors() const { return mPriors; }

    int32 LeftContext() const { return mPlan.leftContext; }
    int32 RightContext() const { return mPlan.rightContext; }

    // 0 until a model has been read.
    int32 InputDim() const { return DimOf(mPlan.input); }
    int32 NumPdfs() const { return DimOf(mPlan.output); }

private:
    int32 DimOf(int32 node) const { return mNnet.Nodes().empty() ? 0 : mNnet.Nodes()[node].dim; }

    Nnet mNnet;
    ComputationPlan mPlan;
    Vector<BaseFloat> mPriors;
};

}  // namespace kaldi::nnet3
