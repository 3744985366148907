/*
 * Builds small networks with weights set by hand, and the sounds to feed them, so that a test can
 * work out the wake word's score beforehand. Install picks the GRU or the NPU model by the
 * executor, writes it to the resource folder and returns the configuration that goes with it. Both
 * networks turn one cepstral coefficient of a frame into a vote and count the votes. They share
 * kEvenCount with ScoreOf, so the score it promises holds only while the networks use that same
 * constant.
 */
#include "support/chord_spotter.h"

#include <algorithm>
#include <cmath>

#include "support/files.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Testing {
namespace {

constexpr char kModelName[] = "/chord_spotter.model";

constexpr int kSamplesPerMs = 16;
// 20 ms at 16 samples per ms.
constexpr size_t kUnitSamples = 320;
constexpr int kDimension = 10;
constexpr int kStepFrames = 5;
constexpr int kWindowFrames = 99;
constexpr int kStateSize = 2;

// A frame's vote is tanh(kSharpness * (coefficient - kBoundary)): 1 for the wake chord, else -1.
constexpr size_t kCoefficient = 8;
constexpr float kBoundary = 10;
constexpr float kSharpness = 4;

// The word's logit is the count of votes for it less this.
constexpr float kEvenCount = 12;

Samples Chord(int ms, std::initializer_list<double> frequencies) {
    Samples samples(ms * kSamplesPerMs);
    for (size_t t = 0; t < samples.size(); ++t) {
        double sum = 0;
        for (const double frequency : frequencies) {
            // Five tones of amplitude 3000 add up to at most 15000. Ten would still fit a 16-bit
            // sample, eleven might not.
            sum += 3000 * std::sin(2 * M_PI * frequency * t / (1000 * kSamplesPerMs));
        }
        samples[t] = static_cast<int16_t>(std::lround(sum));
    }
    return samples;
}

// Unit 0 averages the votes and unit 1 a constant 1, both so slowly that half their sum counts the votes for the word.
GruModel MakeGruModel() {
    constexpr float kRate = 1e-4f;
    GruModel model(kStateSize);
    // The sigmoid of this bias is 1 - kRate, so a step keeps 0.9999 of the old state and takes in
    // 0.0001 of the candidate. Over far fewer than 10000 frames a unit thus holds about kRate
    // times the sum of its candidates.
    std::fill(model.gateBiases.begin() + kStateSize, model.gateBiases.end(), std::log((1 - kRate) / kRate));
    model.candidateWeights[kCoefficient * kStateSize] = kSharpness;
    // The tanh of 20 is 1 in all but name, so unit 1 counts frames whatever they hold.
    model.candidateBiases = {-kSharpness * kBoundary, 20};
    // Dividing by kRate undoes the slow averaging. For 20 frames of which 13 vote for the word,
    // the units stand for 13 - 7 = 6 and 20, and half their sum is 13.
    model.outputWeights = {0, 0.5f / kRate, 0, 0.5f / kRate};
    model.outputBiases = {0, -kEvenCount};
    return model;
}

Json::Value OutJudge(int index, const char* word, const char* pinyin) {
    Json::Value row;
    row.append(index);
    row.append(word);
    row.append(pinyin);
    row.append(ChordSpotter::kThreshold);
    return row;
}

}  // namespace

// This is the softmax of the logits 0 and frames - 12, taken for class 1. 12 frames give 0.5, and
// 13 give about 0.73, the first value above kThreshold.
double ChordSpotter::ScoreOf(int frames) {
    return 1 / (1 + std::exp(kEvenCount - frames));
}

// The state, one row for each channel, is a zero and the count so far.
NpuModel ChordSpotter::MakeNpuModel() const {
    const int frames = streaming ? kStepFrames : kWindowFrames;
    NpuModel model;
    const auto features = model.Input(channelNum * frames, kDimension);
    const auto oldState = streaming ? model.Input(channelNum, kStateSize) : 0;

    std::vector<float> pick(kDimension);
    pick[kCoefficient] = kSharpness;
    // The first layers give one vote per row for channelNum * frames rows. The reshape puts the
    // frames of a channel side by side in one row, so that the next layer can add them up.
    auto terms = model.Reshape(model.Tanh(model.Affine(features, pick, {-kSharpness * kBoundary})), frames);

    // Half the sum of the votes plus half the number of frames counts the votes for the word: with
    // 3 of 5 for it, 0.5 * (3 - 2) + 2.5 = 3.
    std::vector<float> sum(frames, 0.5f);
    if (streaming) {
        // The old state becomes the last two columns, and the weights 0 and 1 for them add the
        // count so far to the new one. The order of both appends has to agree.
        terms = model.Append(terms, oldState);
        sum.insert(sum.end(), {0, 1});
    }
    // The inner layer gives one count per channel. The outer one widens it to a zero and the
    // count, the layout of oldState, so that this output can be the next call's input.
    const auto state = model.Affine(model.Affine(terms, sum, {0.5f * frames}), {0, 1}, {0, 0});
    model.Output(model.Affine(state, {1, 0, 0, 1}, {0, -kEvenCount}));
    if (streaming) {
        model.Output(state);
    }
    return model;
}

std::string ChordSpotter::ModelPath(const std::string& resourceDir) {
    return resourceDir + kModelName;
}

Json::Value ChordSpotter::Install(const std::string& resourceDir) const {
    namespace WakeWord = Speech::Asr::WakeWord;
    WriteFile(ModelPath(resourceDir), executor == kGru ? MakeGruModel().Bytes() : MakeNpuModel().Bytes());

    Json::Value section;
    section["E2ENpuComputeType"] = executor == kGru ? 3 : 0;
    // The two NPU executors get the same model file and compute type, and only this value tells
    // them apart.
    section["NpuImplementorType"] = executor == kSecondRuntime ? 1 : 0;
    section["E2ENpuLibraryPath"] = SecondRuntimePath();
    section["E2ENpuModelName"] = kModelName;
    section["E2ENpuModelId"] = "chord_spotter";
    section["E2ENpuLoadAsyn"] = "false";  // which has no time-out for a busy machine to miss
    section["ModelType"] = streaming ? 1 : 0;
    section["Dimension"] = kDimension;
    section["LastStateSize"] = kStateSize;
    section["OutConfig"].append(OutJudge(0, "", ""));
    section["OutConfig"].append(OutJudge(1, WakeWord::kDefault, WakeWord::kDefaultPinyin));
    return section;
}

// At the crests of the eighth cosine over the 40 mel filters.
Samples WakeChord(int ms) {
    return Chord(ms, {85, 683, 1808, 3848, 7310});
}

// At its troughs.
Samples OtherChord(int ms) {
    return Chord(ms, {327, 1162, 2678, 5426});
}

Samples Silence(int ms) {
    return Samples(ms * kSamplesPerMs);
}

Samples Join(const std::vector<Samples>& pieces) {
    Samples joined;
    for (const Samples& piece : pieces) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    return joined;
}

// Takes the channels by value because it pads them. The longest one, rounded up to whole units,
// sets the length for the rest: 321 samples make 2 units.
Samples Interleave(std::vector<Samples> channels) {
    size_t units = 0;
    for (const Samples& channel : channels) {
        units = std::max(units, (channel.size() + kUnitSamples - 1) / kUnitSamples);
    }
    Samples interleaved;
    for (size_t unit = 0; unit < units; ++unit) {
        for (Samples& channel : channels) {
            // Comes before the iterator is taken, since growing a vector may move its samples. It
            // changes nothing after the first unit.
            channel.resize(units * kUnitSamples);
            const auto start = channel.begin() + unit * kUnitSamples;
            interleaved.insert(interleaved.end(), start, start + kUnitSamples);
        }
    }
    return interleaved;
}

}  // namespace DodazOreduz::Testing
