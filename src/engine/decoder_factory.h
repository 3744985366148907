#pragma once

#include <memory>

#include "decoder/asr_decoder.h"
#include "decoder/decoder_type.h"

namespace DodazOreduz::Speech::Asr {

// Makes an engine's top-level decoder.
class DecoderFactory {
public:
    // Empty for a type that cannot stand alone, and if memory runs out.
    static std::shared_ptr<AsrDecoder> CreateDecoder(DecoderType type);
};

}  // namespace DodazOreduz::Speech::Asr
