#pragma once

#include "toolkit/nnet3/decodable_online_looped.h"
#include "toolkit/search/single_utterance_decoder_base.h"

namespace kaldi {

class SingleUtteranceNnet3DecoderExt final : public SingleUtteranceDecoderBase {
public:
    // The configuration is copied. All else must outlive the last call, and the pipeline serves this decoder alone.
    // Raises a toolkit error unless features, models and graph fit one another.
    SingleUtteranceNnet3DecoderExt(const LatticeFasterDecoderConfig& config, const TransitionModel& transitions,
                                   const nnet3::DecodableNnetSimpleLoopedInfo& info, const DecodingGraph& graph,
                                   OnlineNnet2FeaturePipeline* features);

    // Computes at most one chunk. It uses the pipeline, so it must not run while audio is added.
    void NnetComputing() override;

    int32_t NumFramesReady() const override { return mDecodable->NumFramesReady(); }
    int32_t NumFramesNnetComputed() const override { return mDecodable->NumFramesNnetComputed(); }
    void AdvanceDecodingByNnetComputed() override;
};

}  // namespace kaldi
