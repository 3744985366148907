/*
 * Runs audio through the online feature pipeline and checks which options and calls it refuses,
 * that dropping old frames leaves the others unchanged, and that extreme input and noise give
 * sound values. Most tests push audio in chunks through Feed, whose callback can fetch frames as
 * they become ready. The last test leaves the pipeline aside and compares the pitch search with a
 * plain search over all predecessors.
 */
#include <random>

#include "stream_support.h"
#include "support/test_paths.h"
#include "toolkit/feat/pitch_viterbi.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::DataPath;
using testing::HasSubstr;
using Info = OnlineNnet2FeaturePipelineInfo;

// Collects the frames after each chunk, as a live reader would, and not in one go at the end.
Rows FeaturesOf(const std::vector<float>& audio, const Info& info) {
    OnlineNnet2FeaturePipeline pipeline(info);
    Rows rows;
    Feed(audio, &pipeline, [&] { FetchNew(&pipeline, &rows); });
    return rows;
}

TEST(FeaturePipeline, RefusesBadOptions) {
    // Each case spoils one option of a good set and names a part of the error it must cause, so a
    // refusal for another reason does not pass. In Kaldi a negative upper frequency counts down
    // from half the sample rate.
    const std::pair<void (*)(Info&), const char*> cases[] = {
        {[](Info& info) { info.feature_type = ""; }, "feature type"},
        {[](Info& info) { info.mfcc_opts.mel_opts.num_bins = 2; }, "mel bins"},
        {[](Info& info) { info.mfcc_opts.mel_opts.num_bins = 2000000000; }, "mel bins"},
        {[](Info& info) { info.mfcc_opts.mel_opts.low_freq = -1; }, "frequency range"},
        {[](Info& info) { info.mfcc_opts.mel_opts.high_freq = 8001; }, "frequency range"},
        {[](Info& info) { info.mfcc_opts.mel_opts.high_freq = -7990; }, "frequency range"},
        {[](Info& info) { info.mfcc_opts.num_ceps = 0; }, "cepstra"},
        {[](Info& info) { info.mfcc_opts.num_ceps = 41; }, "cepstra"},
        {[](Info& info) { info.pitch_process_opts.normalization_right_context = -1; }, "context"},
    };
    for (const auto& [spoil, message] : cases) {
        Info info = DefaultFeatures();
        spoil(info);
        EXPECT_THAT(ErrorOf([&] { OnlineNnet2FeaturePipeline{info}; }), HasSubstr(message));
    }
}

TEST(FeaturePipeline, RefusesMisuse) {
    const std::vector<float> audio(2 * kChunk, 1.0f);
    OnlineNnet2FeaturePipeline pipeline(DefaultFeatures());
    std::vector<float> row(pipeline.Dim());
    EXPECT_THAT(ErrorOf([&] { pipeline.AcceptWaveform(8000, audio.data(), kChunk); }), HasSubstr("8000 Hz"));
    // Feeds at the right rate after the refused call, and finishes the input, which the next check
    // needs.
    Feed(audio, &pipeline, [] {});
    EXPECT_THAT(ErrorOf([&] { pipeline.AcceptWaveform(kSampleRate, audio.data(), 1); }), HasSubstr("finished"));

    const int32 last = pipeline.NumFramesReady() - 1;
    // Asks to discard past the end. The last frame must survive, since it is still read below.
    pipeline.DiscardFramesBefore(last + 100);
    EXPECT_TRUE(pipeline.IsLastFrame(last));
    EXPECT_NO_THROW(pipeline.GetFrame(last, row.data()));
    // The first of these was discarded, the second does not exist.
    for (const int32 frame : {last - 1, last + 1}) {
        EXPECT_THAT(ErrorOf([&] { pipeline.GetFrame(frame, row.data()); }), HasSubstr("outside"));
    }
}

// Digital silence never settles on one pitch track, and the stream passes the revision at five seconds.
TEST(FeaturePipeline, DiscardingOldFramesChangesNoOther) {
    std::vector<float> audio;
    for (const char* clip : {"audio/wake_1.wav", "audio/noise.wav", "audio/other_1.wav"}) {
        const std::vector<float> samples = ReadAudio(DataPath(clip));
        audio.insert(audio.end(), samples.begin(), samples.end());
        // Adds one second of zeros after each clip.
        audio.resize(audio.size() + kSampleRate, 0.0f);
    }
    for (const ProcessPitchOptions options : {ProcessPitchOptions{10, 10, 0}, {0, 0, 0}, {75, 75, 0.005f}}) {
        const auto run = [&](bool discard) {
            Info info = DefaultFeatures();
            info.pitch_process_opts = options;
            OnlineNnet2FeaturePipeline pipeline(info);
            Rows rows;
            int32 first = 0;
            Feed(audio, &pipeline, [&] {
                for (int32 frame = first; frame < pipeline.NumFramesReady(); ++frame) {
                    pipeline.GetFrame(frame, rows.emplace_back(pipeline.Dim()).data());
                }
                // Steps back five frames, so the next round fetches those again. With 12 frames
                // ready it becomes 7, and frames 7 to 11 must still be there after the discard.
                first = std::max(0, pipeline.NumFramesReady() - 5);
                // Discarding before frame 0 drops nothing, so both runs make the same calls and
                // fetch the same frames.
                pipeline.DiscardFramesBefore(discard ? first : 0);
            });
            return rows;
        };
        // A tolerance of zero: the rows must be equal, not just close.
        EXPECT_TRUE(RowsNear(run(true), run(false), 0));
    }
}

TEST(FeaturePipeline, ExtremeSignalsGiveFiniteFeatures) {
    // One second of zeros, one at the lowest sample value, then one of a square wave that jumps
    // between the extremes every 40 samples. Zeros would give a logarithm of zero if energies had
    // no floor.
    std::vector<float> audio(kSampleRate, 0.0f);
    audio.resize(2 * kSampleRate, -32768.0f);
    for (int i = 0; i < kSampleRate; ++i) {
        audio.push_back(i / 40 % 2 == 0 ? 32767.0f : -32768.0f);
    }
    for (const char* type : {"mfcc", "fbank", "plp"}) {
        Info info = DefaultFeatures();
        info.feature_type = type;
        for (const std::vector<float>& row : FeaturesOf(audio, info)) {
            ASSERT_TRUE(std::all_of(row.begin(), row.end(), [](float value) { return std::isfinite(value); })) << type;
        }
    }
}

TEST(FeaturePipeline, NoiseHasTheConfiguredLevel) {
    Info info = DefaultFeatures();
    // Puts the log energy in the first column, where the sum below looks for it.
    info.mfcc_opts.use_energy = true;
    info.mfcc_opts.frame_opts.dither = 3;
    info.pitch_process_opts.delta_pitch_noise_stddev = 0.005f;
    const Rows rows = FeaturesOf(std::vector<float>(20 * kSampleRate, 0.0f), info);
    double energy = 0;
    double slopeSquares = 0;
    for (const std::vector<float>& row : rows) {
        energy += std::exp(row.front());
        slopeSquares += row.back() * row.back();
    }
    // The energy is a sum of squares over a window of 400 samples. Noise of deviation 3 gives
    // about 400 times 9, or 3600, and the root of 3600 / 400 is 3 again.
    EXPECT_NEAR(std::sqrt(energy / rows.size() / 400), 3, 0.03);
    // Silence has no pitch movement, so the last column is noise alone, scaled by 10: 0.005
    // becomes 0.05.
    EXPECT_NEAR(std::sqrt(slopeSquares / rows.size()), 10 * 0.005, 0.003);
}

TEST(PitchViterbi, AgreesWithTryingEveryPredecessor) {
    // The price of moving by one candidate, about 2.5e-6. It grows with the square of the
    // distance, so a jump of 100 candidates costs about 0.025.
    const float unitCost = static_cast<float>(std::pow(std::log(1.005), 2)) * 0.1f;
    std::mt19937 random(1);
    PitchViterbi viterbi;
    CandidateVector costs = {};
    for (int frame = 0; frame < 60; ++frame) {
        // From flat, where all is ties, to so rough that long jumps pay.
        const float roughness = frame < 3 ? 0 : std::pow(10.0f, static_cast<float>(frame % 5 - 4));
        CandidateVector local;
        for (float& cost : local) {
            cost = 1 + roughness * std::uniform_real_distribution<float>(-1, 1)(random);
        }
        viterbi.AddFrame(local);

        CandidateVector next;
        for (int to = 0; to < kNumPitchCandidates; ++to) {
            CandidateVector ways;
            for (int from = 0; from < kNumPitchCandidates; ++from) {
                ways[from] = costs[from] + static_cast<float>((to - from) * (to - from)) * unitCost;
            }
            const auto best = std::min_element(ways.begin(), ways.end());
            next[to] = *best + local[to];
            if (frame > 0) {
                // min_element returns the first of equal minima, so the search must also settle
                // ties on the lowest candidate. The first frame has no predecessor.
                ASSERT_EQ(viterbi.BestPredecessor(frame, to), best - ways.begin()) << frame << " " << to;
            }
        }
        const auto least = std::min_element(next.begin(), next.end());
        ASSERT_EQ(viterbi.BestLastCandidate(), least - next.begin());
        // Taking the least cost off all of them leaves their order as it is. Otherwise the sums
        // would grow by about 1 per frame and lose the small differences to rounding.
        std::transform(next.begin(), next.end(), costs.begin(), [&](float cost) { return cost - *least; });
    }
}

}  // namespace
}  // namespace kaldi::Testing
