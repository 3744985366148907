#pragma once

#include <memory>

#include "decoder/asr_decoder.h"

namespace DodazOreduz::Speech::Asr {

class CompositeDecoderFactory {
public:
    // A member of the multi-channel composite, or nothing if the type is not one that is built.
    static std::shared_ptr<AsrDecoder> CreateDecoder(DecoderType type, unsigned decoderId, int channel, int channelNum);
};

}  // namespace DodazOreduz::Speech::Asr
