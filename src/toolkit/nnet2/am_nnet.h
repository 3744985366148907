#pragma once

#include "toolkit/nnet2/nnet.h"

namespace kaldi::nnet2 {

// An nnet2 acoustic model: what follows the transition model in a model file.
class AmNnet {
public:
    // See Nnet::Read.
    void Read(std::istream& is, bool binary, bool half) {
        mNnet.Read(is, binary, half);
        mPriors.Read(is, binary, false, half);
    }

    void Write(std::ostream& os, bool binary, bool half) const {
        mNnet.Write(os, binary, half);
        mPriors.Write(os, binary, half);
    }

    const Nnet& GetNnet() const { return mNnet; }
    Nnet& GetNnet() { return mNnet; }

    // The probability of each pdf.
    const Vector<BaseFloat>& Priors() const { return mPriors; }
    Vector<BaseFloat>& Priors() { return mPriors; }

    int32 NumPdfs() const { return mNnet.OutputDim(); }

private:
    Nnet mNnet;
    Vector<BaseFloat> mPriors;
};

}  // namespace kaldi::nnet2
