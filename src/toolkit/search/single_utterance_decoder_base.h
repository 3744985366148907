#pragma once

#include <memory>
#include <vector>

#include "toolkit/search/lattice_faster_online_decoder.h"
#include "toolkit/search/single_utterance_decoder.h"

namespace kaldi {

class OnlineNnet2FeaturePipeline;
class TransitionModel;

// All that does not depend on the kind of network: one or two searches in step over one decodable.
class SingleUtteranceDecoderBase : public SingleUtteranceNnetDecoder {
public:
    void AdvanceDecoding() override;
    void ResetDecoding() override;
    void ResetDecoding(int32_t keptFrames) override;
    void GetBaseFrame(int32_t& baseFrame) const override { baseFrame = mSearches.front().BaseFrame(); }
    void FinalizeDecoding() override;
    void NumFramesDecoded(int32_t& first, int32_t& second) const override;
    void GetLattice(bool endOfUtterance, CompactLattice* first, CompactLattice* second) const override;
    void GetBestPath(bool endOfUtterance, Lattice* first, Lattice* second) const override;
    bool EndpointDetected(const OnlineEndpointConfig& config) override;

protected:
    struct NetworkTraits {
        int32_t featuresPerFrame;
        int32_t refetchedFeatures;  // how many before its own a frame that is yet to be scored may need
        const char* noFramesError;
        const char* notDeterminizedError;
    };

    SingleUtteranceDecoderBase(const TransitionModel& transitions, OnlineNnet2FeaturePipeline* features,
                               std::unique_ptr<DecodableInterface> decodable, const NetworkTraits& traits);

    void AddSearch(const DecodingGraph& graph, const LatticeFasterDecoderConfig& config);

    // Lets the pipeline forget the features that only the frames before this one needed.
    void ReleaseFeatures(int32_t frame);

    const std::unique_ptr<DecodableInterface> mDecodable;
    std::vector<LatticeFasterOnlineDecoder> mSearches;

private:
    int32_t NextFrame() const { return mSearches.front().BaseFrame() + mSearches.front().NumFramesDecoded(); }

    const TransitionModel& mTransitions;
    OnlineNnet2FeaturePipeline& mFeatures;
    const NetworkTraits mTraits;
};

}  // namespace kaldi
