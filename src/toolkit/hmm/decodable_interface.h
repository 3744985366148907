#pragma once

#include "toolkit/io/error.h"
#include "toolkit/io/types.h"

namespace kaldi {

// All scores of one frame: that of a transition id is ofPdf[pdfOfIndex[id]].
struct FrameScores {
    const BaseFloat* ofPdf = nullptr;
    const int32* pdfOfIndex = nullptr;
};

// The acoustic scores that a search reads. Frames count from the start of the stream, after any subsampling.
class DecodableInterface {
public:
    // Computes the network's output for the next chunk, if the input allows, apart from the search.
    virtual void NnetComputing() {}

    // The scaled log-likelihood of a transition id, 1 to NumIndices(), at a ready frame.
    virtual BaseFloat LogLikelihood(int32 frame, int32 index) = 0;

    // Spares the search a call for every arc. The tables are valid until the next call of this object.
    // If they are null, it asks LogLikelihood instead.
    virtual FrameScores ScoresOf(int32 /*frame*/) { return {}; }

    virtual bool IsLastFrame(int32 frame) const = 0;

    // The frames whose scores can be produced now.
    virtual int32 NumFramesReady() const { KALDI_ERROR("NumFramesReady() not implemented for this decodable type."); }

    // The frames that NnetComputing has produced.
    virtual int32 NumFramesNnetComputed() const {
        KALDI_ERROR("NumFramesNnetComputed() not implemented for this decodable type.");
    }

    virtual int32 NumIndices() const = 0;

    // The oldest `count` frames that NnetComputing has produced and still retains are no longer needed.
    virtual void DeleteLogs(int32 /*count*/) {}

    virtual ~DecodableInterface() = default;
};

}  // namespace kaldi
