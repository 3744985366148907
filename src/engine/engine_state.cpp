/*
 * Spells out the state's bits as text in ascending bit order. kCreated has no name here, so a
 * state fresh from construction gives an empty text.
 */
#include "engine/engine_state.h"

#include <utility>

namespace DodazOreduz::Speech::Asr {

std::string EngineState::ToString() const {
    static constexpr std::pair<Bit, const char*> kNames[] = {
        {kInitializing, "initializing|"},
        {kInitialized, "initialized|"},
        {kLexiconUpdating, "lexicon_updating|"},
        {kLexiconUpdated, "lexicon_updated|"},
        {kStarting, "starting|"},
        {kRecognizing, "recognizing|"},
        {kRecognized, "recognized|"},
        {kEnd, "end|"},
    };
    // The atomic is read once, so that the tests below see the same moment.
    const uint32_t bits = mBits;
    std::string text = bits == kError ? "error|" : "";
    for (const auto& [bit, name] : kNames) {
        if ((bits & bit) != 0) {
            text += name;
        }
    }
    return text;
}

}  // namespace DodazOreduz::Speech::Asr
