#pragma once

#include <cstdint>
#include <vector>

#include "compute/computer_config.h"

namespace DodazOreduz::Speech::Utils {

inline constexpr size_t kGruFrameSize = 10;  // cepstral coefficients
inline constexpr size_t kGruOutputCount = 2;

// What one call of the GRU network works on.
struct E2eModule {
    std::vector<float> frames;  // kGruFrameSize values each
    std::vector<float> state;
    std::vector<float> outputs = std::vector<float>(kGruOutputCount);
};

// One GRU layer under a linear output layer, in single precision and with a fixed order of summation.
class NNComputer {
public:
    // Copies the six weight blocks out of `data`. Returns 0, -1 if there is no data or too much of it,
    // or -2 to -7 for the first block that is incomplete or not of the size that `hiddenSize` demands.
    int Init(const unsigned char* data, uint32_t length, uint32_t hiddenSize, NnetDecodeMode mode);

    // Advances the module's state, of `hiddenSize` values, through its frames and scores the result. Allocates nothing.
    void RunGruStep(E2eModule& module);

private:
    // The weights have one row for each input: the frame's values first, then the state's.
    struct Layer {
        std::vector<float> weights;
        std::vector<float> biases;
    };

    void RunGruCell(const float* frame, std::vector<float>& state);
    void FullyConnectedXh(const Layer& layer, std::vector<float>& out) const;

    Layer mGateLayer;  // the reset gates, then the update gates
    Layer mCandidateLayer;
    Layer mOutputLayer;
    NnetDecodeMode mMode = kDecodeWholeWindow;

    std::vector<float> mInputs;  // a frame and the state
    std::vector<float> mGates;
    std::vector<float> mCandidate;
};

}  // namespace DodazOreduz::Speech::Utils
