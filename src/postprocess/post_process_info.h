#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/search/lattice.h"

namespace DodazOreduz::Speech::Utils {
class SilenceBuf;
}  // namespace DodazOreduz::Speech::Utils

namespace DodazOreduz::Speech::Asr {

// What a decoder knows after one decoding step. It fills a fresh record for every call of PostProcess.
// The pointers lend the decoder's own objects for that call: nothing is copied, and nothing may be kept.
struct PostProcessInfo {
    // The linear best paths of the search and of the optional second graph. Null reads as an empty path.
    const kaldi::Lattice* bestPath = nullptr;
    const kaldi::Lattice* secondBestPath = nullptr;

    // The decoder's most recent audio. It is read only to measure a word that was spotted.
    const Utils::SilenceBuf* reportAudio = nullptr;

    bool isFinal = false;         // The path was taken for the end of the utterance.
    bool isResult = false;        // This call must write the final result.
    bool lowThresReport = false;  // The host asked for words that pass only the multimodal thresholds.

    // Both count 10 ms frames from the start of the feature pipeline, so both restart when it is rebuilt and
    // neither includes audio that was dropped.
    int32_t baseFrame = 0;  // Where the path begins.
    int32_t fedFrames = 0;  // The audio given to the pipeline so far, this chunk included.

    int32_t channel = 0;
    int32_t chunkCount = 0;  // Chunks of the run before this one.
    uint32_t decoderId = 0;

    // End-to-end decoders only: one value for each class, channel after channel.
    std::vector<float> nnetOutputs;
};

}  // namespace DodazOreduz::Speech::Asr
