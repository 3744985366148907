/*
 * Runs the searches of one utterance over a shared decodable and passes their results on. All
 * searches advance, restart and finalize together, so the first one's base frame and frame count
 * stand for all, and they decide which features can be released. Outputs go to `first` for search
 * 0 and to `second` for the other.
 */
#include "toolkit/search/single_utterance_decoder_base.h"

#include <utility>

#include "toolkit/feat/online_nnet2_feature_pipeline.h"
#include "toolkit/io/error.h"
#include "toolkit/search/compact_lattice.h"
#include "toolkit/search/online_endpoint.h"

namespace kaldi {

// No search exists yet when this returns. The derived constructor must add one, since many methods
// read mSearches.front().
SingleUtteranceDecoderBase::SingleUtteranceDecoderBase(const TransitionModel& transitions,
                                                       OnlineNnet2FeaturePipeline* features,
                                                       std::unique_ptr<DecodableInterface> decodable,
                                                       const NetworkTraits& traits)
    : mDecodable(std::move(decodable)), mTransitions(transitions), mFeatures(*features), mTraits(traits) {}

void SingleUtteranceDecoderBase::AddSearch(const DecodingGraph& graph, const LatticeFasterDecoderConfig& config) {
    // The reference holds only until the next search is added, which may move the elements of the
    // vector.
    LatticeFasterOnlineDecoder& search = mSearches.emplace_back(graph, config);
    search.CheckFits(*mDecodable);
    search.InitDecoding();
}

void SingleUtteranceDecoderBase::ReleaseFeatures(int32_t frame) {
    // With 3 features per frame and none refetched, frame 10 releases those before 30. With 1 per
    // frame and 5 refetched, frame 20 releases those before 15.
    mFeatures.DiscardFramesBefore(frame * mTraits.featuresPerFrame - mTraits.refetchedFeatures);
}

void SingleUtteranceDecoderBase::AdvanceDecoding() {
    for (LatticeFasterOnlineDecoder& search : mSearches) {
        search.AdvanceDecoding(mDecodable.get());
    }
    // Comes after the loop because every search reads the scores of the same frames, and these may
    // still have to be computed from the features.
    ReleaseFeatures(NextFrame());
}

void SingleUtteranceDecoderBase::ResetDecoding() {
    // Base frame 100 with 40 frames decoded gives 140. All searches get the same base and so stay
    // in step.
    const int32_t baseFrame = NextFrame();
    for (LatticeFasterOnlineDecoder& search : mSearches) {
        search.InitDecoding(baseFrame);
    }
}

void SingleUtteranceDecoderBase::ResetDecoding(int32_t keptFrames) {
    for (LatticeFasterOnlineDecoder& search : mSearches) {
        search.ResetDecoding(keptFrames);
    }
}

void SingleUtteranceDecoderBase::FinalizeDecoding() {
    for (LatticeFasterOnlineDecoder& search : mSearches) {
        search.FinalizeDecoding();
    }
}

void SingleUtteranceDecoderBase::NumFramesDecoded(int32_t& first, int32_t& second) const {
    // With a single search `second` is never touched.
    for (size_t i = 0; i < mSearches.size(); ++i) {
        (i == 0 ? first : second) = mSearches[i].NumFramesDecoded();
    }
}

void SingleUtteranceDecoderBase::GetLattice(bool endOfUtterance, CompactLattice* first, CompactLattice* second) const {
    if (mSearches.front().NumFramesDecoded() == 0) {
        KALDI_ERROR(mTraits.noFramesError);
    }
    for (size_t i = 0; i < mSearches.size(); ++i) {
        // Each search is pruned with the lattice beam of its own configuration.
        const LatticeFasterDecoderConfig& config = mSearches[i].Config();
        Lattice raw;
        mSearches[i].GetRawLattice(&raw, endOfUtterance);
        if (!config.determinize_lattice) {
            KALDI_ERROR(mTraits.notDeterminizedError);
        }
        *(i == 0 ? first : second) = DeterminizeLatticePruned(raw, config.lattice_beam, config.det_opts);
    }
}

void SingleUtteranceDecoderBase::GetBestPath(bool endOfUtterance, Lattice* first, Lattice* second) const {
    for (size_t i = 0; i < mSearches.size(); ++i) {
        mSearches[i].GetBestPath(i == 0 ? first : second, endOfUtterance);
    }
}

bool SingleUtteranceDecoderBase::EndpointDetected(const OnlineEndpointConfig& config) {
    // The rules count decoder frames: features 0.01 s apart, 3 to a frame, make 0.03 s. Only the
    // first search decides about the endpoint.
    const float frameShift = mFeatures.FrameShiftInSeconds() * static_cast<float>(mTraits.featuresPerFrame);
    return kaldi::EndpointDetected(config, mTransitions, frameShift, mSearches.front());
}

}  // namespace kaldi
