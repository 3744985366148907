/*
 * Derives from a job's prune type, scene and feature bits which network layers its resource
 * carries and whether its graph table is wide.
 */
#pragma once

#include <bitset>

#include "dodaz_asr/acoustic_pruner_wrapper.h"

namespace DodazOreduz::Asr {

// The switches of one job, and what follows from them.
struct JobOptions {
    using PruneType = Speech::Utils::PruneType;

    PruneType type = PruneType::kPruneUnset;
    MultiModelType scene = kModelAec;
    std::bitset<kFeatureCount> features;
    bool wakeupType = true;

    bool IsEnglish() const { return features[kFeatureEnglish]; }
    bool IsAllModel() const { return type == PruneType::kPruneAllModel; }
    bool IsNasModel() const { return type == PruneType::kPruneNas || type == PruneType::kPruneNasAndE2E; }
    bool AppendsE2E() const { return type == PruneType::kPruneKws1AndE2E || type == PruneType::kPruneNasAndE2E; }

    bool AsksForHiddenLayers() const { return IsEnglish() || features[kFeatureHiddenLayers]; }
    bool HasOutputLayer() const { return !IsAllModel(); }
    // The output layer is a precondition, so an all-model job has no hidden layers even when it is
    // English.
    bool HasHiddenLayers() const { return HasOutputLayer() && AsksForHiddenLayers(); }
    // A NAS job in the codec scene stays narrow unless the feature bit is set; in another scene it
    // is wide without it.
    bool HasWideFst() const {
        return IsAllModel() || (IsNasModel() && scene != kModelCodec) || features[kFeatureWideFst];
    }
};

}  // namespace DodazOreduz::Asr
