#pragma once

#include "toolkit/feat/online_feature_interface.h"
#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/nnet3/am_nnet_simple.h"

namespace kaldi::nnet3 {

struct NnetSimpleLoopedComputationOptions {
    int32 frame_subsampling_factor = 1;
    // The least number of input frames in a chunk.
    int32 frames_per_chunk = 20;
    BaseFloat acoustic_scale = 0.1f;
};

// What all decodables of one model share. The model must outlive it.
struct DecodableNnetSimpleLoopedInfo {
    // Raises a toolkit error if the model cannot be run with these options.
    DecodableNnetSimpleLoopedInfo(const NnetSimpleLoopedComputationOptions& options, const AmNnetSimple& model);

    const NnetSimpleLoopedComputationOptions opts;
};

// Scores a feature stream with an nnet3 model, chunk by chunk.
class DecodableAmNnetLoopedOnline : public DecodableInterface {
public:
    // All arguments must outlive it; `ivectors` may be null. Raises a toolkit error unless they fit one another.
    DecodableAmNnetLoopedOnline(const TransitionModel& transitions, const DecodableNnetSimpleLoopedInfo& info,
                                OnlineFeatureInterface* features, OnlineFeatureInterface* ivectors);

    void NnetComputing() override;
    BaseFloat LogLikelihood(int32 frame, int32 index) override;
    bool IsLastFrame(int32 frame) const override;
    int32 NumFramesReady() const override;
    int32 NumFramesNnetComputed() const override;
    int32 NumIndices() const override;
    void DeleteLogs(int32 count) override;

    int32 FrameSubsamplingFactor() const;
};

}  // namespace kaldi::nnet3
