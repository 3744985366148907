#pragma once

#include <string_view>

// The tokens by which the pruner finds its way through the lines of a text model.
namespace DodazOreduz::Asr::ModelToken {

inline constexpr std::string_view kTriples = "<Triples>";
inline constexpr std::string_view kTriplesEnd = "</Triples>";
inline constexpr std::string_view kLogProbs = "<LogProbs>";
inline constexpr std::string_view kNumComponents = "<NumComponents>";
inline constexpr std::string_view kFixedAffine = "<FixedAffineComponent>";
inline constexpr std::string_view kFixedAffineEnd = "</FixedAffineComponent>";
inline constexpr std::string_view kAffine = "<AffineComponentPreconditionedOnline>";
inline constexpr std::string_view kBiases = "<BiasParams>";
inline constexpr std::string_view kFixedScale = "<FixedScaleComponent>";
inline constexpr std::string_view kSoftmax = "<SoftmaxComponent>";
inline constexpr std::string_view kDim = "<Dim>";
inline constexpr std::string_view kNnetEnd = "</Nnet>";  // The priors follow on its line.

}  // namespace DodazOreduz::Asr::ModelToken
