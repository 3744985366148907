#include <filesystem>
#include <map>
#include <set>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/feat/pitch_tracker.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::ConformancePath;
using Info = OnlineNnet2FeaturePipelineInfo;

constexpr float kSpectralTolerance = 1e-2f;
constexpr float kPitchTolerance = 5e-3f;
constexpr float kRawPitchTolerance = 1e-3f;

// The pitch search has near-ties, which other rounding settles differently. That may move this share of the frames,
// each by at most six candidates.
constexpr double kMovedShare = 0.07;
const float kFarthestMove = 6 * std::log(1.005f);

// How far such moves can shift each pitch column. The NCCF is then that of another lag, and has no bound.
using Reach = std::vector<float>;
const Reach kRawPitchReach = {INFINITY, kFarthestMove};
const Reach kPitchReach = {INFINITY, 4 * kFarthestMove, 6 * kFarthestMove};

// The tracker alone, with the logarithm of its pitch.
class RawPitchFeature : public OnlineFeatureInterface {
public:
    void AcceptWaveform(float, const float* samples, size_t count) { mTracker.AcceptWaveform(samples, count); }
    void InputFinished() { mTracker.InputFinished(); }

    int32 Dim() const override { return 2; }
    int32 NumFramesReady() const override { return mTracker.NumFramesReady(); }
    bool IsLastFrame(int32) const override { return false; }
    BaseFloat FrameShiftInSeconds() const override { return 0; }
    void GetFrame(int32 frame, BaseFloat* features) override {
        features[0] = mTracker.GetFrame(frame).nccf;
        features[1] = std::log(mTracker.GetFrame(frame).hz);
    }

private:
    PitchTracker mTracker;
};

// Makes the calls that the case's table lists and checks the ready counts. Returns each frame as it first stood.
template <typename Source>
Rows Replay(const std::string& wav, const std::string& name, Source* source) {
    const std::vector<float> audio = ReadAudio(ConformancePath("features/" + wav + ".wav"));
    Rows rows;
    size_t fed = 0;
    for (const std::string& line : ReadLines(ConformancePath("features/" + wav + "." + name + ".ready.txt"))) {
        const auto call = ParseAll<size_t>(line);  // samples fed, finished, frames ready
        if (call.at(1) != 0) {
            source->InputFinished();
        } else {
            source->AcceptWaveform(kSampleRate, &audio.at(fed), call[0] - fed);
        }
        fed = call[0];
        EXPECT_EQ(source->NumFramesReady(), call.at(2)) << line;
        FetchNew(source, &rows);
    }
    return rows;
}

// Gives Kaldi's pitch columns to the rows that differ from them as moved frames would. Returns how many there are.
size_t ExcuseNearTies(Rows* rows, const Rows& expected, const Reach& reach, float tolerance) {
    size_t count = 0;
    for (size_t r = 0; r < std::min(rows->size(), expected.size()); ++r) {
        const auto ours = (*rows)[r].end() - reach.size();
        const auto kaldis = expected[r].end() - reach.size();
        bool moved = false;
        bool withinReach = true;
        for (size_t c = 0; c < reach.size(); ++c) {
            const float difference = std::abs(ours[c] - kaldis[c]);
            moved |= std::isfinite(reach[c]) && difference > tolerance;
            withinReach &= difference <= reach[c] + tolerance;
        }
        if (moved && withinReach) {
            std::copy_n(kaldis, reach.size(), ours);
            ++count;
        }
    }
    EXPECT_LE(count, kMovedShare * expected.size()) << "frames have another pitch";
    return count;
}

// Compares the track as it first stood and as it ends up. Returns whether a near-tie has moved any of its frames.
bool ExpectKaldisTrack(const std::string& wav) {
    RawPitchFeature pitch;
    Rows first = Replay(wav, "raw_pitch", &pitch);
    Rows refetched;
    FetchNew(&pitch, &refetched);

    size_t moved = 0;
    for (const auto& [rows, ending] : {std::pair(&first, ".mat"), std::pair(&refetched, ".refetched.mat")}) {
        Rows expected = ReadRows(ConformancePath("features/" + wav + ".raw_pitch" + ending));
        for (std::vector<float>& row : expected) {
            row.at(1) = std::log(row.at(1));
        }
        moved += ExcuseNearTies(rows, expected, kRawPitchReach, kRawPitchTolerance);
        EXPECT_TRUE(RowsNear(*rows, expected, kRawPitchTolerance)) << wav << ".raw_pitch" << ending;
    }
    return moved > 0;
}

const std::map<std::string, void (*)(Info&)> kCases = {
    {"mfcc_pitch", [](Info&) {}},
    {"mfcc_pitch_odd_chunks", [](Info&) {}},
    {"mfcc", [](Info& info) { info.add_pitch = false; }},
    {"mfcc_energy",
     [](Info& info) {
         info.add_pitch = false;
         info.mfcc_opts.use_energy = true;
     }},
    {"mfcc13_pitch",
     [](Info& info) {
         info.mfcc_opts = {{0}, {23, 20, 7600}, 13, true};
         info.pitch_process_opts = {25, 4, 0};
     }},
    {"fbank",
     [](Info& info) {
         info.add_pitch = false;
         info.feature_type = "fbank";
     }},
    {"plp",
     [](Info& info) {
         info.add_pitch = false;
         info.feature_type = "plp";
     }},
};

// The pitch columns get the allowance for near-ties only on audio where the tracker has been seen to meet one.
void ExpectKaldisFeatures(const std::string& wav, const std::string& name, bool trackMoved) {
    Info info = DefaultFeatures();
    ASSERT_EQ(kCases.count(name), 1u) << "the options of " << name << " are not known";
    kCases.at(name)(info);
    OnlineNnet2FeaturePipeline pipeline(info);
    const size_t pitchColumn = pipeline.Dim() - (info.add_pitch ? kPitchReach.size() : 0);
    const auto expectNear = [&](Rows rows, const std::string& path) {
        SCOPED_TRACE(path);
        const Rows expected = ReadRows(path);
        if (info.add_pitch && trackMoved) {
            ExcuseNearTies(&rows, expected, kPitchReach, kPitchTolerance);
        }
        EXPECT_TRUE(RowsNear(rows, expected, kSpectralTolerance, pitchColumn, kPitchTolerance));
    };

    const std::string stem = ConformancePath("features/" + wav + "." + name);
    expectNear(Replay(wav, name, &pipeline), stem + ".mat");
    if (std::filesystem::exists(stem + ".refetched.mat")) {
        Rows refetched;
        FetchNew(&pipeline, &refetched);
        expectNear(refetched, stem + ".refetched.mat");
    }
}

TEST(FeatureConformance, EveryCaseGivesKaldisFramesAtKaldisTimes) {
    std::map<std::string, std::set<std::string>> casesOfWav;
    for (const std::string& file : DodazOreduz::Testing::ListDir(ConformancePath("features"))) {
        if (const size_t end = file.find(".ready.txt"); end != std::string::npos) {
            const size_t dot = file.find('.');
            casesOfWav[file.substr(0, dot)].insert(file.substr(dot + 1, end - dot - 1));
        }
    }
    ASSERT_FALSE(casesOfWav.empty());
    for (auto& [wav, names] : casesOfWav) {
        const bool trackMoved = names.erase("raw_pitch") != 0 && ExpectKaldisTrack(wav);
        for (const std::string& name : names) {
            ExpectKaldisFeatures(wav, name, trackMoved);
        }
    }
}

TEST(FeatureConformance, FrameCountsAtTheEdges) {
    const std::vector<float> audio = ReadAudio(ConformancePath("features/long.wav"));
    Info withoutPitch = DefaultFeatures();
    withoutPitch.add_pitch = false;
    const std::vector<std::string> lines = ReadLines(ConformancePath("features/frame_counts.txt"));
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        const auto expected = ParseAll<int32>(line);
        std::vector<int32> counts = {expected.at(0)};
        const auto count = [&](auto&& source) {
            source.AcceptWaveform(kSampleRate, audio.data(), expected[0]);
            counts.push_back(source.NumFramesReady());
            source.InputFinished();
            counts.push_back(source.NumFramesReady());
        };
        count(OnlineNnet2FeaturePipeline(withoutPitch));
        count(RawPitchFeature());
        count(OnlineNnet2FeaturePipeline(DefaultFeatures()));
        EXPECT_EQ(counts, expected);
    }
}

}  // namespace
}  // namespace kaldi::Testing
