/*
 * Reads, writes and checks a chain of components and adds up its context. Check makes sure that
 * neighbours fit and that the context is bounded, which the sums in LeftContext and RightContext
 * and the planning of batches depend on. Read runs it before the network takes over what was read.
 */
#include "toolkit/nnet2/nnet.h"

#include <algorithm>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"

namespace kaldi::nnet2 {

void Nnet::Read(std::istream& is, bool binary, bool half) {
    mComponents.clear();
    if (half) {
        ExpectToken(is, binary, "<Half>");
    }
    ExpectToken(is, binary, "<Nnet>");
    ExpectToken(is, binary, "<NumComponents>");
    const int32 count = ReadCount(is, binary);
    ExpectToken(is, binary, "<Components>");
    // Built aside and moved in at the end, so an error on the way leaves this network empty rather
    // than half read.
    Nnet read;
    while (read.NumComponents() < count) {
        read.mComponents.push_back(Component::ReadNew(is, binary, half));
    }
    ExpectToken(is, binary, "</Components>");
    ExpectToken(is, binary, "</Nnet>");
    read.Check();
    *this = std::move(read);
}

void Nnet::Write(std::ostream& os, bool binary, bool half) const {
    if (half) {
        WriteToken(os, binary, "<Half>");
    }
    WriteToken(os, binary, "<Nnet>");
    WriteToken(os, binary, "<NumComponents>");
    WriteBasicType(os, binary, NumComponents());
    WriteToken(os, binary, "<Components>");
    for (const auto& component : mComponents) {
        component->Write(os, binary, half);
        WriteLineEnd(os, binary);
    }
    WriteToken(os, binary, "</Components>");
    WriteToken(os, binary, "</Nnet>");
}

void Nnet::Check() const {
    // Summed in 64 bits, as many wide splices could overflow the 32-bit sums of LeftContext and
    // RightContext.
    int64 reach = 0;
    for (int32 index = 0; index < NumComponents(); ++index) {
        const Component& component = GetComponent(index);
        // Has to come first, as the code below uses the dimensions and the ends of the context.
        component.Check();
        if (index > 0 && component.InputDim() != GetComponent(index - 1).OutputDim()) {
            KALDI_ERROR("Component ", index, " (", component.Type(), ") expects ", component.InputDim(),
                        " inputs but gets ", GetComponent(index - 1).OutputDim());
        }
        if (const SplicingComponent* splice = AsSplicing(index)) {
            // Takes the farther side of each splice, so the sum bounds both contexts: {-2, 2} and
            // {-1, 3} give 2 + 3 = 5.
            reach += std::max(-splice->Context().front(), splice->Context().back());
        }
    }
    // The order matters: the contexts are summed only once the reach is known to be small.
    if (reach > kMaxContext || LeftContext() < 0 || RightContext() < 0) {
        KALDI_ERROR("The network's context is negative or wider than ", kMaxContext, " frames");
    }
}

int32 Nnet::InputDim() const {
    return mComponents.empty() ? 0 : mComponents.front()->InputDim();
}

int32 Nnet::OutputDim() const {
    return mComponents.empty() ? 0 : mComponents.back()->OutputDim();
}

int32 Nnet::LeftContext() const {
    int32 frames = 0;
    for (int32 index = 0; index < NumComponents(); ++index) {
        if (const SplicingComponent* splice = AsSplicing(index)) {
            // The first entry is the lowest, so {-2, 2} followed by {-3, 3} needs 2 + 3 = 5 frames
            // before its own.
            frames -= splice->Context().front();
        }
    }
    return frames;
}

int32 Nnet::RightContext() const {
    int32 frames = 0;
    for (int32 index = 0; index < NumComponents(); ++index) {
        if (const SplicingComponent* splice = AsSplicing(index)) {
            frames += splice->Context().back();
        }
    }
    return frames;
}

}  // namespace kaldi::nnet2
