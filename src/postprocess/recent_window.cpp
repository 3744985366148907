#include "postprocess/recent_window.h"

#include <algorithm>
#include <vector>

#include "frontend/silence_buf.h"
#include "frontend/snr.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr uint32_t kMaxWindowFrames = 200;
constexpr uint32_t kFrameSamples = 160;

}  // namespace

WordInWindow CalcBoundary(const PostProcessInfo& info, WordBoundary onPath) {
    const uint32_t windowFrames = std::min<uint32_t>(info.fedFrames, kMaxWindowFrames);
    const int64_t pathStart = int64_t{info.baseFrame} - info.fedFrames + windowFrames;
    const int64_t start = pathStart + onPath.startFrame;
    const int64_t end = pathStart + onPath.endFrame;
    if (start < 0 || end > windowFrames) {
        return {0, windowFrames, windowFrames};
    }
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end), windowFrames};
}

float MeasureEnergy(const Utils::SilenceBuf& audio, const WordInWindow& word) {
    std::vector<int16_t> samples(audio.Capacity() / sizeof(int16_t));
    const uint32_t heldSamples =
        audio.WriteSilenceBuf(reinterpret_cast<unsigned char*>(samples.data()), samples.size() * sizeof(int16_t)) /
        sizeof(int16_t);

    // The ring usually reaches further back than the window, but less far just after a report has emptied it.
    const uint32_t frames = std::min(heldSamples / kFrameSamples, word.windowFrames);
    const uint32_t missing = word.windowFrames - frames;
    if (word.startFrame < missing) {
        return 0.0f;
    }
    Utils::SnrInfo measured{frames * kFrameSamples, word.startFrame - missing, word.endFrame - missing};
    Utils::Snr().SnrCalc(samples.data() + heldSamples - measured.bufLen, measured);
    return measured.energy;
}

}  // namespace DodazOreduz::Speech::Asr
