#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

// What an AsrEngine tells its listener. Parameters that are not named are 0, texts empty.
enum EngineEvent : int {
    kEventNone = 0,
    kEventInitFinished = 1,  // param1: 1 for success, else 0; param2: the ErrorCode.
    kEventSpeechStart = 3,
    kEventLevel = 4,           // param1: the level.
    kEventPartialResult = 5,   // text: JSON.
    kEventResultFollows = 6,   // The next result is the final one.
    kEventLexiconUpdated = 8,  // param1: the graph builder's code.
    kEventResult = 9,          // text: JSON.
    kEventEnded = 10,          // Recognition has ended by itself; a stop or cancel does not send it.
    kEventError = 11,          // param1: the ErrorCode.
    kEventStarted = 12,
    kEventBoundaryResult = 13,  // text: JSON.
    kEventReport = 15,          // text: JSON; GetCloudReportData gives the audio.
};

// Implemented by the host.
class AsrEngineListener {
public:
    virtual ~AsrEngineListener() = default;

    // Called on the engine's main thread, one event at a time and with no lock held: it may call the engine, and even
    // destroy it. Later events wait until it returns.
    virtual void Notify(int event, int param1, int param2, const std::string& text) = 0;

    // A hint that decoding begins or has ended. Called on a decoding thread; it must not call the engine.
    virtual void SetAcceleration(bool /*on*/) {}
};

}  // namespace DodazOreduz::Speech::Asr
