#pragma once

// The sample model's network in the forms of the other ways to run one. Link dodaz_sample_support.

#include <string>

#include "support/nnet_models.h"

namespace DodazOreduz::Testing {

// For an NPU stand-in: a feature-major window of `framesPerChunk` frames and their context in, their posteriors out.
NpuModel SampleNpuModel(int framesPerChunk);

// The bytes of a full-precision nnet3 model file, with the sample's transition model and version record.
std::string SampleNnet3Model();

}  // namespace DodazOreduz::Testing
