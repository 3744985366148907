#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

// What decoders report. The values are also the ids of the messages that carry them to the engine's or a composite's
// thread; the gaps belong to the engine's own messages.
enum AsrEventType : int {
    kAsrEventQuit = 5,  // Ends a message thread; no decoder sends it.
    kAsrEventSpeechStart = 6,
    kAsrEventLevel = 7,          // param1: the variance of one sample buffer.
    kAsrEventPartialResult = 8,  // text: the words so far.
    kAsrEventResultFollows = 9,
    kAsrEventResult = 10,          // text: JSON.
    kAsrEventEnded = 11,           // The run ended by itself.
    kAsrEventBoundaryResult = 14,  // text: JSON.
    kAsrEventSyncReached = 16,
    kAsrEventReport = 17,  // text: JSON.
    kAsrEventError = 18,   // param1: an ErrorCode.
};

// Is called on the decoding thread, and so must neither block nor call back into the decoder.
class AsrDecoderListener {
public:
    virtual ~AsrDecoderListener() = default;

    // `event` is an AsrEventType.
    virtual void Notify(int event, int param1, int param2, const std::string& text) = 0;
    virtual void SetAcceleration(bool /*on*/) {}
};

}  // namespace DodazOreduz::Speech::Asr
