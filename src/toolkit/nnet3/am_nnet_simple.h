#pragma once

#include <iosfwd>

#include "toolkit/matrix/vector.h"
#include "toolkit/nnet3/nnet.h"

namespace kaldi::nnet3 {

// An nnet3 acoustic model: what follows the transition model in a model file.
class AmNnetSimple {
public:
    // See Nnet::Read.
    void Read(std::istream& is, bool binary, bool half);

    const Nnet& GetNnet() const { return mNnet; }
    Nnet& GetNnet() { return mNnet; }

    // The probability of each pdf; empty in a model that is used without priors.
    const Vector<BaseFloat>& Priors() const { return mPriors; }

private:
    Nnet mNnet;
    Vector<BaseFloat> mPriors;
};

}  // namespace kaldi::nnet3
