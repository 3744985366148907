#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DodazOreduz::Speech::Utils {

// How the GRU executor is fed. Values other than these stream, as kDecodeStreaming does.
enum NnetDecodeMode : uint32_t {
    kDecodeWholeWindow = 0,  // 99 frames a call; the state stays inside and is never reset
    kDecodeStreaming = 1,    // 5 frames a call; the state is the second input and the second output
    kDecodeNormalized = 2,   // streaming, with the state and the output weights scaled to unit length for the scores
};

// The NPU back ends.
enum NpuImplementorType : int32_t {
    kVelqImplementor = 0,   // the platform's NPU SDK
    kThirdImplementor = 1,  // the second runtime, at library_path_
};

// The outcome of one NPU load or run.
struct NnetComputeRstInfo {
    int32_t elapsed_ms_ = 0;  // only for a time-out
    int32_t ret_code_ = 0;    // the back end's
    int32_t status_ = 0;      // kNnetSuccess, kNnetFailure or kNnetTimeout
};

// The decryptors return the plain bytes and set their number; an empty buffer means failure.
struct NnetDecryptConfig {
    bool is_encrypted_ = false;
    std::function<std::shared_ptr<char>(const std::vector<uint8_t>& cipher, uint32_t& size)> buffer_decryptor_;
    std::function<std::shared_ptr<char>(const std::string& path, uint32_t& size)> file_decryptor_;
};

struct ComputerConfig {
    std::string model_path_;
    std::string model_name_;  // by which the NPU runtime knows the model

    // 0: the NPU SDK opens the file itself, so nothing is decrypted. Otherwise it is given a copy in memory.
    uint32_t init_type_ = 0;

    // Whether loads and runs happen on the executor's own thread, so that their time-outs bound the caller's wait.
    bool load_async_ = false;
    bool compute_async_ = false;

    // Carried for the caller; no executor reads them.
    std::vector<std::string> input_tensor_names_;
    std::vector<std::string> output_tensor_names_;

    int32_t implementor_type_ = kVelqImplementor;
    std::string library_path_;

    // Hears of every NPU run and asynchronous load, on the thread that made it, but never after UnInit. May be empty.
    std::function<void(const NnetComputeRstInfo&)> result_callback_;

    uint32_t decode_mode_ = kDecodeWholeWindow;
    NnetDecryptConfig nnet_decrypt_config_;
};

}  // namespace DodazOreduz::Speech::Utils
