#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

namespace kaldi {
class TransitionModel;
}

namespace DodazOreduz::Asr {

using IdSet = std::set<int32_t>;

// What a keyword graph uses of an acoustic model.
struct ModelNeeds {
    IdSet pdfIds;
    std::set<std::tuple<int32_t, int32_t, int32_t>> triples;  // Phone, HMM state and pdf.
    // Every transition of those triples, taken or not, and the unused id 0: a model numbers them without gaps.
    IdSet transitionIds = {0};
};

// `labels` are the graph's input labels. Fails on a silence or noise phone that the DSP does not know, and raises a
// toolkit error on a label that the model lacks.
std::optional<ModelNeeds> FilterTransitionIds(const IdSet& labels, const kaldi::TransitionModel& model, bool english);

}  // namespace DodazOreduz::Asr
