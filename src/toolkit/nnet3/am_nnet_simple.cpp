#include "toolkit/nnet3/am_nnet_simple.h"

#include "toolkit/io/basic_io.h"

namespace kaldi::nnet3 {

void AmNnetSimple::Read(std::istream& is, bool binary, bool half) {
    *this = AmNnetSimple();
    AmNnetSimple read;
    read.mNnet.Read(is, binary, half);
    // The contexts follow from the network, so the stored ones need not be trusted.
    for (const char* context : {"<LeftContext>", "<RightContext>"}) {
        ExpectToken(is, binary, context);
        ReadBasicType<int32>(is, binary);
    }
    read.mPlan = MakeComputationPlan(read.mNnet);
    ExpectToken(is, binary, "<Priors>");
    read.mPriors.Read(is, binary, false, half);
    *this = std::move(read);
}

}  // namespace kaldi::nnet3
