#pragma once

#include "toolkit/hmm/transition_model.h"
#include "toolkit/matrix/matrix.h"

namespace kaldi {

// Turns a network's log-posteriors into the scaled log-likelihoods that the search reads.
class PriorScaler {
public:
    // Raises a toolkit error unless the network has one output for each pdf and the priors are as many probabilities.
    // Empty priors subtract nothing.
    PriorScaler(const TransitionModel& transitions, int32 outputDim, const VectorBase<BaseFloat>& priors,
                BaseFloat acousticScale);

    // x becomes scale * (x - ln prior). The results are finite, whatever a damaged model has computed.
    void Apply(MatrixBase<BaseFloat>* rows) const;

private:
    Vector<BaseFloat> mLogPriors;
    BaseFloat mScale;
};

}  // namespace kaldi
