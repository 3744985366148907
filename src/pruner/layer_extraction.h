#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "pruner/job_options.h"
#include "pruner/kws1_model_info.h"
#include "pruner/model_needs.h"

namespace DodazOreduz::Asr {

struct Kws1Triple {
    uint16_t phone = 0;
    uint16_t pdf = 0;
};

struct Kws1Layer {
    std::vector<int16_t> weights;  // A row for each output.
    std::vector<int32_t> biases;
};

// An acoustic model in the DSP's integers. Layers that the job's resource does not carry are empty.
struct Kws1Tables {
    std::vector<Kws1Triple> triples;
    std::vector<Kws1Layer> hiddenLayers;

    uint32_t lastLayerNodeNum = 0;
    Kws1Layer lastLayer;                   // Weights in Q10, biases in Q23.
    std::vector<int16_t> lastLayerScales;  // Q13.

    // The outputs that the graph uses, ascending, and their negated log priors in Q9.
    std::vector<uint16_t> reducedNodePdfIds;
    std::vector<int16_t> reducedNodeLogPriors;
};

// Reads a text model in one pass. `pdfIds` are the graph's, in this model's numbering. The output layer has a row for
// each pdf of the triples, except that of a NAS model, which has `nasOutputDim`.
// Fails beyond the DSP's limits, and if the text lacks a value that the resource is to carry.
std::optional<Kws1Tables> ParseForMdlResource(std::istream& model, const Kws1ModelInfo& info, const JobOptions& options,
                                              const IdSet& pdfIds, int32_t nasOutputDim);

}  // namespace DodazOreduz::Asr
