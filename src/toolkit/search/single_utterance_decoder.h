#pragma once

#include <cstdint>

#include "toolkit/search/lattice.h"

namespace kaldi {

struct CompactLattice;
struct OnlineEndpointConfig;

// Scores and searches one stream of features. The stream's frames are numbered from 0; the search numbers its own
// from the base frame, which moves with every reset.
//
// Misuse throws a toolkit error. The outputs called `second` are written only if a second graph is searched.
// One thread makes all calls, except that NnetComputing may run on another.
class SingleUtteranceNnetDecoder {
public:
    virtual ~SingleUtteranceNnetDecoder() = default;

    // Network and search as separate steps. A decoder that cannot part them does nothing and counts -1.
    virtual void NnetComputing() {}
    virtual int32_t NumFramesReady() const { return -1; }
    virtual int32_t NumFramesNnetComputed() const { return -1; }
    virtual void AdvanceDecodingByNnetComputed() {}

    // Decodes every frame that the features allow.
    virtual void AdvanceDecoding() = 0;

    // Until it is called again with 0, the network scores at most `frames` frames at once, so that catching up on
    // seconds of features needs no more working memory than a chunk does. A network that does not score in batches
    // of the stream's frames ignores it.
    virtual void LimitNnetBatches(int32_t /*frames*/) {}

    // Starts a new search at the next frame of the stream.
    virtual void ResetDecoding() = 0;

    // Forgets all but the last frames and lets the search go on.
    virtual void ResetDecoding(int32_t keptFrames) = 0;

    virtual void GetBaseFrame(int32_t& baseFrame) const = 0;

    // Ends the search until the next full reset; results can then be read with `endOfUtterance` only.
    virtual void FinalizeDecoding() = 0;

    virtual void NumFramesDecoded(int32_t& first, int32_t& second) const = 0;

    // With `endOfUtterance`, paths end in final states of the graph if any is active, and pay their final costs.
    virtual void GetLattice(bool endOfUtterance, CompactLattice* first, CompactLattice* second) const = 0;

    // Leaves a lattice without states if no path has survived. Passing the same lattice each time, and keeping no
    // copy of it, makes the cost independent of the path's length.
    virtual void GetBestPath(bool endOfUtterance, Lattice* first, Lattice* second) const = 0;

    virtual bool EndpointDetected(const OnlineEndpointConfig& config) = 0;
};

}  // namespace kaldi
