#pragma once

#include <array>
#include <string>

#include "decoder/chunk_features.h"
#include "decoder/decoder.h"
#include "decoder/nnet_stream.h"

namespace DodazOreduz::Speech::Asr {

// Runs a streaming network over every chunk twice, in streams half a period apart, so that a word which one of them
// cuts in two by forgetting its state lies whole within the other. A wake-up is sent once and restarts both.
// Outside the multi-channel composite only the first wake-up of a run is looked for.
class DoubleStreamDecoder : public Decoder {
public:
    explicit DoubleStreamDecoder(E2EDecoder& owner);

    // The audio is taken from the owner's ring instead, whenever a chunk is complete.
    void Decode(const unsigned char* bytes, unsigned size) override;
    void FinalDecodeProcess() override;
    void Reset() override;

private:
    using Results = std::array<StreamResult, 2>;

    bool CheckNeedToDecode() const;
    void DecodeChunk();
    std::string PickResult(const Results& results, ResultMark mark) const;

    ChunkFeatures mChunk;
    std::array<NnetStream, 2> mStreams;
    bool mDetected = false;
};

}  // namespace DodazOreduz::Speech::Asr
