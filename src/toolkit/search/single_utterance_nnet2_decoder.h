#pragma once

#include "toolkit/nnet2/decodable_nnet2_online.h"
#include "toolkit/search/single_utterance_decoder_base.h"

namespace kaldi {

struct OnlineNnet2DecodingConfig {
    LatticeFasterDecoderConfig decoder_opts;
    nnet2::DecodableNnet2OnlineOptions decodable_opts;
};

class SingleUtteranceNnet2DecoderExt final : public SingleUtteranceDecoderBase {
public:
    // `secondGraph` may be null; it is searched over the same scores with the decoder_opts of `secondConfig`.
    // The configurations are copied. All else must outlive the last call, and the pipeline serves this decoder alone.
    // Raises a toolkit error unless features, models and graphs fit one another.
    SingleUtteranceNnet2DecoderExt(const OnlineNnet2DecodingConfig& config,
                                   const OnlineNnet2DecodingConfig& secondConfig, const TransitionModel& transitions,
                                   const nnet2::AmNnet& model, const DecodingGraph& graph,
                                   const DecodingGraph* secondGraph, OnlineNnet2FeaturePipeline* features);

    void LimitNnetBatches(int32_t frames) override;
};

}  // namespace kaldi
