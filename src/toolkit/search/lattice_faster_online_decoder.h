#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/memory/bulk_memory.h"
#include "toolkit/search/decoder_config.h"
#include "toolkit/search/decoding_graph.h"
#include "toolkit/search/lattice.h"
#include "toolkit/search/token_history.h"

namespace kaldi {

// A beam search over a decoding graph that advances as scores arrive.
//
// It numbers its frames from 0, and frame t is the decodable's frame BaseFrame() + t, so one decodable serves a stream
// through any number of restarts. For one thread. Calls out of order raise a toolkit error.
class LatticeFasterOnlineDecoder {
public:
    // A place on a best path, valid until the decoder changes.
    struct BestPathIterator {
        TokenId token;
        int32_t frame;  // of the next emitting arc on the way back

        bool Done() const { return token == kNoToken; }
    };

    // The graph must outlive all calls. Raises a toolkit error for options out of range.
    LatticeFasterOnlineDecoder(const DecodingGraph& graph, const LatticeFasterDecoderConfig& config);

    const LatticeFasterDecoderConfig& Config() const { return mConfig; }

    // Raises a toolkit error unless the decodable scores all input labels of the graph.
    void CheckFits(const DecodableInterface& decodable) const;

    // Starts a new search at this frame of the decodable.
    void InitDecoding(int32_t baseFrame = 0);

    // Decodes the frames that are ready; at most `maxFrames` unless that is negative.
    void AdvanceDecoding(DecodableInterface* decodable, int32_t maxFrames = -1);

    // The same for the frames whose network output is computed, which it then lets the decodable drop.
    void AdvanceDecodingByNnetComputed(DecodableInterface* decodable, int32_t maxFrames = -1);

    // Forgets all but the last frames, at least 1, and moves the base frame on to match. Best paths then begin after
    // the first of the kept frames, and raw lattices have no path from their start.
    void ResetDecoding(int32_t keptFrames);

    // Prunes with the final costs. Until the next InitDecoding only results with `useFinalProbs` can be read.
    void FinalizeDecoding();

    int32_t NumFramesDecoded() const { return mHistory.NumLists() - 1; }
    int32_t BaseFrame() const { return mBaseFrame; }

    // How much more the best path costs if it must end in a final state; infinite if none is active.
    float FinalRelativeCost() const;

    // With `useFinalProbs`, paths end in final states and pay their costs, unless no final state is active.

    // A linear lattice that opens with one empty arc; false and no states if no token has survived.
    // It traces back only to where it meets the path of the last call.
    bool GetBestPath(Lattice* path, bool useFinalProbs) const;

    // A topologically sorted state for each token; false and no states if some frame has none.
    bool GetRawLattice(Lattice* lattice, bool useFinalProbs) const;

    BestPathIterator BestPathEnd(bool useFinalProbs, float* finalCost = nullptr) const;

    // Gives the labels and the weight of the arc that leads to a place, and returns the place before.
    BestPathIterator TraceBackBestPath(BestPathIterator place, LatticeArc* arc) const;

private:
    enum class Phase { kIdle, kDecoding, kFinalized };

    // Which tokens of the newest list go on to the next frame.
    struct Cutoff {
        float cost;
        float adaptiveBeam;
        TokenId best;
    };

    // Of the newest list.
    struct BestCosts {
        float withoutFinal = kInfiniteCost;
        float withFinal = kInfiniteCost;

        bool ReachedFinal() const { return withFinal != kInfiniteCost; }
    };

    // lattice_faster_online_decoder.cpp
    void RequireDecoding() const;
    int32_t AdvanceTo(DecodableInterface* decodable, int32_t endFrame, int32_t maxFrames);
    void DecodeFrame(DecodableInterface* decodable);
    Cutoff GetCutoff();
    template <typename Scores>
    float ProcessEmitting(const Scores& logLikelihood);
    void ProcessNonemitting(float cutoff);
    void QueueEpsilonSources();
    template <typename Visitor>
    void ForEachEpsilonStep(TokenId from, float cutoff, const Visitor& visit) const;
    bool FindOrAddToken(StateId state, TokenStep step);
    void AfterPruning(TokenHistory::PruneResult result);
    void ForgetBestPath();

    // lattice_faster_online_decoder_results.cpp
    void RequireResults(const char* operation, bool useFinalProbs) const;
    BestCosts ComputeFinalCosts() const;
    float FinalCost(TokenId token, bool useFinalCosts) const;
    LatticeArc ToLatticeArc(const TokenStep& step, StateId nextstate) const;

    const DecodingGraph& mGraph;
    const LatticeFasterDecoderConfig mConfig;
    Phase mPhase = Phase::kIdle;
    int32_t mBaseFrame = 0;
    bool mWarned = false;  // of missing tokens, in this search
    TokenHistory mHistory;
    BestCosts mFinalizedCosts;

    // The last best path, and the token that each of its arcs leads to as long as that has kept its number.
    mutable Lattice mBestPath;
    mutable std::vector<TokenId> mBestPathTokens;

    // Work space.
    BulkVector<TokenId> mTokenOfState;  // in the list that is being built
    std::vector<uint8_t> mQueued;       // by state
    std::vector<TokenId> mQueue;
    std::vector<float> mCosts;
    mutable std::vector<TokenId> mTrace;
};

}  // namespace kaldi
