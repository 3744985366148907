#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "pruner/model_needs.h"

// Cuts the text of an nnet2 model down to what a keyword graph needs, line by line.
// A NAS model keeps all network outputs, and with them its pdf numbers.
namespace DodazOreduz::Asr {

struct PrunedModel {
    std::string text;
    int32_t outputDim = 0;  // Of its softmax.
};

// Keeps the needed triples, transitions and outputs, and drops the fixed affine layer. The triples keep their pdf
// numbers, so that the model still fits its tree. The output layer is affine layer `layerNum` - 1, counted from 1.
// Malformed text gives malformed text.
PrunedModel ParseForPrune(std::istream& model, const ModelNeeds& needs, uint32_t layerNum, bool nas);

// Renumbers the triples' pdfs of such a model to the rows of its output layer.
// Fails if the triples do not end within 100,000 lines.
std::optional<std::string> ReorderPdfs(std::istream& prunedModel, const IdSet& pdfIds, bool nas);

}  // namespace DodazOreduz::Asr
