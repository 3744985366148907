#pragma once

namespace DodazOreduz::Speech::Asr {

// The kinds of decoder, as the configuration numbers them.
enum DecoderType : int {
    kDecoderTdnnNnet2 = 0,
    kDecoderTdnnNnet3 = 1,
    kDecoderMxcComposite = 2,    // The multi-channel composite.
    kDecoderPhoneComposite = 3,  // The two-stage composite.
    kDecoderE2E = 4,
    kDecoderReserved = 5,   // Known to the composites, but not built.
    kDecoderConformer = 7,  // Likewise.
};

// The role of a member of the two-stage composite, which it reports as its channel.
enum DecoderChannelType : int {
    kChannelNormal = 0,
    kChannelE2E = 1,
    kChannelBoundary = 2,
};

}  // namespace DodazOreduz::Speech::Asr
