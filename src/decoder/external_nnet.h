#pragma once

#include <memory>
#include <string>

#include "compute/nnet_computer.h"
#include "config/ve_lq_conf_params.h"
#include "toolkit/matrix/matrix.h"

namespace DodazOreduz::Speech::Asr {

// Runs an nnet2 model's network on an executor, such as the NPU, which takes one fixed window: a chunk's frames with
// their context.
class ExternalNnet {
public:
    struct Shape {
        int featDim = 0;
        int leftContext = 0;
        int rightContext = 0;
        int outputDim = 0;
        int framesPerChunk = 0;

        int WindowRows() const { return leftContext + framesPerChunk + rightContext; }
    };

    // With the executor that `conf` describes, whose model lies in `resPath`. Nothing if that cannot be set up.
    static std::unique_ptr<ExternalNnet> Create(const VeLqConfParams& conf, const std::string& resPath,
                                                const Shape& shape);

    // The NPU takes the window as one tensor, feature after feature; other executors take a tensor for each frame.
    ExternalNnet(std::shared_ptr<Utils::INnetComputer> computer, bool onNpu, const Shape& shape);
    ExternalNnet(const ExternalNnet&) = delete;
    ExternalNnet& operator=(const ExternalNnet&) = delete;
    ~ExternalNnet();

    int FramesPerChunk() const { return mShape.framesPerChunk; }

    // The posteriors of the last `rows` frames of `feats` that have their context. It refuses more than a window.
    bool NnetCompute(const kaldi::Matrix<float>& feats, kaldi::Matrix<float>& out, int rows);

private:
    void FillWindow(const kaldi::Matrix<float>& feats);

    const std::shared_ptr<Utils::INnetComputer> mNnetComputer;
    const bool mOnNpu;
    const Shape mShape;
    std::vector<float> mNnetInput;
    Utils::NnetTensors mInputs;  // Views of mNnetInput.
};

}  // namespace DodazOreduz::Speech::Asr
