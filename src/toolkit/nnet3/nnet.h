#pragma once

#include <iosfwd>

#include "toolkit/io/types.h"

namespace kaldi::nnet3 {

// A graph of nodes that apply components to one another's values. Once read it may be shared by threads.
class Nnet {
public:
    // `half` must tell the truth about the file: a half-precision network opens with the token "<Half>". Given a whole
    // model file, keeps its network. Raises a toolkit error on a malformed record or a network that cannot be run.
    void Read(std::istream& is, bool binary, bool half);
};

}  // namespace kaldi::nnet3
