// The GRU keyword network's model file, loaded in each decoding mode and run once.

#include <vector>

#include "compute/computer_config.h"
#include "compute/gru_cpu_computer.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    using namespace DodazOreduz::Speech::Utils;
    std::string_view input = Text(data, size);
    // Taken off first, so that the model file holds only the bytes after it.
    const auto mode = static_cast<uint32_t>(TakeChoice(input, 3));

    ComputerConfig config;
    config.model_path_ = WriteScratch("gru.bin", input);
    config.decode_mode_ = mode;
    GruCpuComputer computer;
    // Only a model that Init accepts is run.
    if (computer.Init(config) != kNnetSuccess) {
        return 0;
    }
    // Both buffers are declared before the tensors made over their data, so they outlive them.
    std::vector<float> frames(10, 0.5f);
    std::vector<float> state(1, 0.0f);
    NnetTensors inputs{BorrowTensor(frames.data(), frames.size())};
    // Every mode but the whole-window one also gets a state, here a single zero.
    if (mode != kDecodeWholeWindow) {
        inputs.push_back(BorrowTensor(state.data(), state.size()));
    }
    NnetTensors outputs;
    computer.Compute(inputs, outputs, 0, 0);
    return 0;
}
