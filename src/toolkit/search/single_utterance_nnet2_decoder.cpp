/*
 * Sets up the shared decoder base for an nnet2 model, with one search or two over the same scores.
 * The constructor builds the decodable and adds the searches; decoding itself runs in the base
 * class.
 */
#include "toolkit/search/single_utterance_nnet2_decoder.h"

#include "toolkit/feat/online_nnet2_feature_pipeline.h"

namespace kaldi {

// Each decoder frame takes one feature frame, but scoring it also needs the model's left context.
// With a left context of 15, features from 85 on are kept while frame 100 is next.
SingleUtteranceNnet2DecoderExt::SingleUtteranceNnet2DecoderExt(const OnlineNnet2DecodingConfig& config,
                                                               const OnlineNnet2DecodingConfig& secondConfig,
                                                               const TransitionModel& transitions,
                                                               const nnet2::AmNnet& model, const DecodingGraph& graph,
                                                               const DecodingGraph* secondGraph,
                                                               OnlineNnet2FeaturePipeline* features)
    : SingleUtteranceDecoderBase(
          transitions, features,
          std::make_unique<nnet2::DecodableNnet2Online>(model, transitions, config.decodable_opts, features),
          {1, model.GetNnet().LeftContext(), "You cannot get a lattice if you decoded no frames.",
           "determinize-lattice option is false: not supported at the moment"}) {
    // Added first because the base class takes frame numbers and endpoints from the first search.
    AddSearch(graph, config.decoder_opts);
    if (secondGraph != nullptr) {
        AddSearch(*secondGraph, secondConfig.decoder_opts);
    }
}

void SingleUtteranceNnet2DecoderExt::LimitNnetBatches(int32_t frames) {
    // The cast holds because the constructor always creates this type of decodable.
    static_cast<nnet2::DecodableNnet2Online&>(*mDecodable).LimitBatches(frames);
}

}  // namespace kaldi
