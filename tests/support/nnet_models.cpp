/*
 * Writes small network models as byte strings. A GruModel is sized by its constructor, filled in
 * by the caller and written as a header and tagged weight blocks. An NpuModel grows by one layer
 * for each call, and each call returns the number by which later layers name its result.
 */
#include "support/nnet_models.h"

#include "decryption/tail_cipher.h"
#include "support/test_paths.h"
#include "utils/byte_reader.h"

namespace DodazOreduz::Testing {
namespace {

using Speech::Utils::AppendBytes;

constexpr size_t kGruFeatures = 10;

template <typename T>
void AppendList(std::string& bytes, const std::vector<T>& items) {
    // The count goes ahead of the raw items, so an empty list is just a zero. The items are copied
    // as they lie in memory, so T must be trivially copyable.
    AppendBytes(bytes, static_cast<uint32_t>(items.size()));
    bytes.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
}

}  // namespace

// A state of 4 gives 14 rows of 8 gate weights, 112 in all, and 56 candidate weights.
GruModel::GruModel(uint32_t size)
    : hiddenSize(size),
      gateWeights((kGruFeatures + size) * 2 * size),
      gateBiases(2 * size),
      candidateWeights((kGruFeatures + size) * size),
      candidateBiases(size),
      outputWeights(size * 2),
      outputBiases(2) {}

std::string GruModel::Bytes() const {
    std::string bytes;
    for (int word = 0; word < 11; ++word) {
        AppendBytes(bytes, word == 4 ? hiddenSize : 0);
    }
    int32_t tag = 0;
    // The blocks carry the tags 1 to 6 in this order.
    for (const auto* block :
         {&gateWeights, &gateBiases, &candidateWeights, &candidateBiases, &outputWeights, &outputBiases}) {
        AppendBytes(bytes, ++tag);
        AppendList(bytes, *block);
    }
    return bytes;
}

NpuModel::Value NpuModel::Input(int32_t rows, int32_t columns) {
    mInputs.push_back({1, 1, rows, columns});
    return static_cast<Value>(mInputs.size()) - 1;
}

NpuModel::Value NpuModel::Affine(Value in, std::vector<float> weights, const std::vector<float>& biases) {
    weights.insert(weights.end(), biases.begin(), biases.end());
    return Add(Operation::kAffine, in, {}, weights);
}

NpuModel::Value NpuModel::Add(Operation operation, Value in, const std::vector<int32_t>& ints,
                              const std::vector<float>& floats) {
    AppendBytes(mLayers, static_cast<int32_t>(operation));
    AppendBytes(mLayers, in);
    AppendList(mLayers, ints);
    AppendList(mLayers, floats);
    // Layer results are numbered after the inputs: with one input, the first layer is value 1. An
    // input added later would get that number again.
    return static_cast<Value>(mInputs.size()) + mLayerCount++;
}

std::string NpuModel::Bytes() const {
    std::string bytes;
    for (const int32_t word : {NpuStandIn::kModelMagic, loadDelayMs, runDelayMs, runResult}) {
        AppendBytes(bytes, word);
    }
    AppendList(bytes, mInputs);
    AppendBytes(bytes, mLayerCount);
    bytes += mLayers;
    AppendList(bytes, mOutputs);
    return bytes;
}

std::string SecondRuntimePath() {
    return BuildPath("lib/libvocnet.so");
}

std::string PackEncryptedModel(const std::string& model) {
    // Rounds down: of 1000 bytes, 950 stay plain and 50 are encrypted. The 64-bit product cannot
    // overflow where size_t has 32 bits.
    const size_t head = uint64_t{model.size()} * 95 / 100;
    const auto tail = DecryptionStandIn::Encrypt({model.begin() + head, model.end()}).value();
    return model.substr(0, head).append(tail.begin(), tail.end());
}

}  // namespace DodazOreduz::Testing
