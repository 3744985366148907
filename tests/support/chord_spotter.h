#pragma once

// End-to-end models that wake on one chord, and neither on a second one nor on speech or silence.
// Link dodaz_chord_support.
//
//     const ChordSpotter spotter{ChordSpotter::kNpuSdk, /*streaming=*/true, /*channelNum=*/2};
//     config["E2EDecoderParams"] = spotter.Install(resourceDir);
//     const Samples audio = Interleave({Silence(1000), Join({Silence(200), WakeChord(), Silence(400)})});
//
// The chords comb the mel spectrum in opposite ways, which drives cepstral coefficient 8 to about +18 and -18, while
// speech keeps it within 5. The networks count the frames in which it exceeds 10. Class 0 is filler and class 1 the
// default wake word, whose probability ScoreOf gives.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/nnet_models.h"

namespace DodazOreduz::Testing {

using Samples = std::vector<int16_t>;

struct ChordSpotter {
    enum Executor { kGru, kNpuSdk, kSecondRuntime };

    // The wake word's threshold. It takes 13 frames, and a chord that fills n units of 20 ms gives n - 1.
    static constexpr double kThreshold = 0.6;
    static double ScoreOf(int frames);

    // Writes the model into the resource folder and returns its section of the wake-up configuration.
    // LoadVeLqParamsForKey turns that into a VeLqConfParams.
    Json::Value Install(const std::string& resourceDir) const;

    // What Install writes for the two NPU executors, for tests that want to change it, and where.
    NpuModel MakeNpuModel() const;
    static std::string ModelPath(const std::string& resourceDir);

    Executor executor = kNpuSdk;
    bool streaming = true;  // Otherwise "ModelType" 0, which the multi-channel composite cannot use.
    int channelNum = 1;     // Of a batch member. The GRU has only one.
};

// At the default length, the wake chord wakes a streaming decoder exactly once, wherever it lies.
Samples WakeChord(int ms = 400);
Samples OtherChord(int ms = 400);
Samples Silence(int ms);

Samples Join(const std::vector<Samples>& pieces);

// The channels in turns of 20 ms, as the multi-channel composite takes them. Short ones are filled with silence.
Samples Interleave(std::vector<Samples> channels);

}  // namespace DodazOreduz::Testing
