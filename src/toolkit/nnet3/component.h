#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "toolkit/matrix/matrix.h"

namespace kaldi::nnet3 {

// A function from rows to rows, reduced to what inference needs. Batch-norm and dropout are always in test mode.
struct Component {
    // Reads a component of any known type. Raises a toolkit error if it is unknown, malformed or inconsistent.
    static std::unique_ptr<Component> ReadNew(std::istream& is, bool binary, bool half);

    // The width of one input frame; 0 if the component reads none.
    int32 inputDim = 0;
    int32 outputDim = 0;

    // Makes each row of `out` of the same row of `in`. May run on several threads at once.
    std::function<void(const MatrixBase<BaseFloat>& in, MatrixBase<BaseFloat>* out)> propagate;

    // The row of `in` for time t joins the input frames t + offset.
    std::vector<int32> timeOffsets = {0};
};

}  // namespace kaldi::nnet3
