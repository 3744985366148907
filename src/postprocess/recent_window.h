#pragma once

#include <cstdint>

#include "postprocess/phone_runs.h"
#include "postprocess/post_process_info.h"

// The members of the multi-channel composite restart their searches at different times. To be comparable, they
// place a word within the most recent audio: the last two seconds, or all there has been.
namespace DodazOreduz::Speech::Asr {

// In frames from the start of that window.
struct WordInWindow {
    uint32_t startFrame = 0;
    uint32_t endFrame = 0;
    uint32_t windowFrames = 0;

    uint32_t FramesAfter() const { return windowFrames - endFrame; }
};

// A word that does not lie within the window is taken to fill it.
WordInWindow CalcBoundary(const PostProcessInfo& info, WordBoundary onPath);

// The word's energy in dB, or 0 if it cannot be measured. The window is taken to end where the audio ends.
float MeasureEnergy(const Utils::SilenceBuf& audio, const WordInWindow& word);

}  // namespace DodazOreduz::Speech::Asr
