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

struct Case {
    const char* wav;
    const char* name;
    void (*configure)(Info&);
};

const Case kCases[] = {
    {"short", "mfcc_pitch", [](Info&) {}},
    {"long", "mfcc_pitch", [](Info&) {}},
    {"short", "mfcc_pitch_odd_chunks", [](Info&) {}},
    {"short", "mfcc", [](Info& info) { info.add_pitch = false; }},
    {"short", "mfcc_energy",
     [](Info& info) {
         info.add_pitch = false;
         info.mfcc_opts.use_energy = true;
     }},
    {"short", "mfcc13_pitch",
     [](Info& info) {
         info.mfcc_opts = {{0}, {23, 20, 7600}, 13, true};
         info.pitch_process_opts = {25, 4, 0};
     }},
    {"short", "fbank",
     [](Info& info) {
         info.add_pitch = false;
         info.feature_type = "fbank";
     }},
    {"long", "plp",
     [](Info& info) {
         info.add_pitch = false;
         info.feature_type = "plp";
     }},
};

TEST(FeatureConformance, PipelineGivesKaldisFramesAtKaldisTimes) {
    for (const Case& test : kCases) {
        const std::string stem = ConformancePath(std::string("features/") + test.wav + "." + test.name);
        SCOPED_TRACE(stem);
        Info info = DefaultFeatures();
        test.configure(info);
        OnlineNnet2FeaturePipeline pipeline(info);
        const size_t pitchColumn = pipeline.Dim() - (info.add_pitch ? 3 : 0);
        const auto near = [&](const Rows& rows, const std::string& path) {
            return RowsNear(rows, ReadRows(path), kSpectralTolerance, pitchColumn, kPitchTolerance);
        };

        EXPECT_TRUE(near(Replay(test.wav, test.name, &pipeline), stem + ".mat"));
        if (test.name == std::string("mfcc_pitch")) {
            Rows refetched;
            FetchNew(&pipeline, &refetched);
            EXPECT_TRUE(near(refetched, stem + ".refetched.mat"));
        }
    }
}

TEST(FeatureConformance, TrackerGivesKaldisPitchAndRevisesItAlike) {
    const auto readLogPitch = [](const std::string& name) {
        Rows rows = ReadRows(ConformancePath("features/" + name));
        for (std::vector<float>& row : rows) {
            row.at(1) = std::log(row.at(1));
        }
        return rows;
    };
    for (const std::string wav : {"short", "long"}) {
        SCOPED_TRACE(wav);
        RawPitchFeature pitch;
        EXPECT_TRUE(
            RowsNear(Replay(wav, "raw_pitch", &pitch), readLogPitch(wav + ".raw_pitch.mat"), kRawPitchTolerance));
        Rows refetched;
        FetchNew(&pitch, &refetched);
        EXPECT_TRUE(RowsNear(refetched, readLogPitch(wav + ".raw_pitch.refetched.mat"), kRawPitchTolerance));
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
