/*
 * Sets up the shared decoder base for a looped nnet3 model with a single search. Network and
 * search can run as separate steps: NnetComputing produces scores, and
 * AdvanceDecodingByNnetComputed searches those already there.
 */
#include "toolkit/search/single_utterance_nnet3_decoder.h"

#include "toolkit/feat/online_nnet2_feature_pipeline.h"

namespace kaldi {

// A decoder frame spans as many features as the subsampling factor says, and none before its own
// are kept.
SingleUtteranceNnet3DecoderExt::SingleUtteranceNnet3DecoderExt(const LatticeFasterDecoderConfig& config,
                                                               const TransitionModel& transitions,
                                                               const nnet3::DecodableNnetSimpleLoopedInfo& info,
                                                               const DecodingGraph& graph,
                                                               OnlineNnet2FeaturePipeline* features)
    : SingleUtteranceDecoderBase(
          transitions, features,
          std::make_unique<nnet3::DecodableAmNnetLoopedOnline>(transitions, info, features, nullptr),
          {info.opts.frame_subsampling_factor, 0, "You cannot get a lattice if you decoded no frames",
           "determinize-lattice false option is not supported at the moment"}) {
    AddSearch(graph, config);
}

void SingleUtteranceNnet3DecoderExt::NnetComputing() {
    mDecodable->NnetComputing();
    // Goes by the frames computed, not those searched: with a factor of 3, 20 computed frames
    // release the features before 60.
    ReleaseFeatures(mDecodable->NumFramesNnetComputed());
}

void SingleUtteranceNnet3DecoderExt::AdvanceDecodingByNnetComputed() {
    // The constructor adds just one search, so the front one is all there is.
    mSearches.front().AdvanceDecodingByNnetComputed(mDecodable.get());
}

}  // namespace kaldi
