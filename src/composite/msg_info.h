#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

// An event that a composite hands to its owner: the arguments of AsrDecoderListener::Notify.
struct MsgInfo {
    int event = 0;
    int param1 = 0;
    int param2 = 0;
    std::string text;
};

}  // namespace DodazOreduz::Speech::Asr
