// What features, network and search cost on the sample clips and the wake-up graph, against the floor: the bare
// matrix products of the sample model's affine layers on 20 rows, once for every 200 ms of audio.
//
// Each benchmark processes every clip once per iteration. Its "floors" counter is its CPU time over the floor's,
// measured in the same run.

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "toolkit/model_support.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/decodable_nnet2_online.h"
#include "toolkit/sample_decoder.h"
#include "toolkit/search/lattice_faster_online_decoder.h"

namespace kaldi::Testing {
namespace {

constexpr int32 kSamplesPerFrame = kSampleRate / 100;  // A frame every 10 ms.
constexpr int32 kFramesPerChunk = kChunk / kSamplesPerFrame;
// The floor is the best of this many runs, so that other work on the machine raises it as little as it can.
constexpr int kFloorRounds = 200;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Every sample clip, with what each stage needs of the one before it.
struct Clip {
    std::vector<float> audio;
    Matrix<float> features;
    Matrix<float> scores;  // Log-likelihoods, frames x pdfs.
};

const std::vector<Clip>& Clips() {
    static const std::vector<Clip> clips = [] {
        std::vector<Clip> all;
        for (const std::string& name : DodazOreduz::Testing::ListDir(DodazOreduz::Testing::DataPath("audio"))) {
            if (name.size() < 4 || name.substr(name.size() - 4) != ".wav") {
                continue;
            }
            Clip& clip = all.emplace_back();
            clip.audio = ReadAudio(DodazOreduz::Testing::DataPath("audio/" + name));
            OnlineNnet2FeaturePipeline features(DefaultFeatures());
            Rows rows;
            Feed(clip.audio, &features, [&] { FetchNew(&features, &rows); });
            clip.features.Resize(static_cast<int32>(rows.size()), features.Dim());
            for (size_t r = 0; r < rows.size(); ++r) {
                std::copy(rows[r].begin(), rows[r].end(), clip.features.RowData(static_cast<int32>(r)));
            }
            OnlineNnet2FeaturePipeline again(DefaultFeatures());
            nnet2::DecodableNnet2Online decodable(SampleModel().acoustic, SampleModel().transitions,
                                                  SampleConfig().decodable_opts, &again);
            Feed(clip.audio, &again,
                 [&] { ReadScores(&decodable, SampleModel().transitions, decodable.NumFramesReady(), &clip.scores); });
        }
        return all;
    }();
    return clips;
}

double AudioSeconds() {
    double seconds = 0;
    for (const Clip& clip : Clips()) {
        seconds += static_cast<double>(clip.audio.size()) / kSampleRate;
    }
    return seconds;
}

// The products of the floor: one for each affine layer of the sample model, on 20 rows.
struct Product {
    int32 rows;
    int32 inputs;
    int32 outputs;
    std::vector<float> weights, input, output;
};

std::vector<Product> FloorProducts() {
    std::vector<Product> products;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    const nnet2::Nnet& nnet = SampleModel().acoustic.GetNnet();
    for (int32 c = 0; c < nnet.NumComponents(); ++c) {
        const auto* affine = dynamic_cast<const nnet2::AffineTransform*>(&nnet.GetComponent(c));
        if (affine == nullptr) {
            continue;
        }
        Product& p = products.emplace_back();
        p.rows = kFramesPerChunk;
        p.inputs = affine->InputDim();
        p.outputs = affine->OutputDim();
        p.weights.resize(static_cast<size_t>(p.inputs) * p.outputs);
        p.input.resize(static_cast<size_t>(p.rows) * p.inputs);
        p.output.resize(static_cast<size_t>(p.rows) * p.outputs);
        for (float& x : p.weights)
            x = value(random);
        for (float& x : p.input)
            x = value(random);
    }
    return products;
}

size_t ChunkCount() {
    size_t chunks = 0;
    for (const Clip& clip : Clips()) {
        chunks += (clip.audio.size() + kChunk - 1) / kChunk;
    }
    return chunks;
}

void RunFloor(std::vector<Product>& products, size_t chunks) {
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        for (Product& p : products) {
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, p.rows, p.outputs, p.inputs, 1.0f, p.input.data(),
                        p.inputs, p.weights.data(), p.inputs, 0.0f, p.output.data(), p.outputs);
        }
        benchmark::ClobberMemory();
    }
}

// The floor's CPU time for all clips, the best of several runs.
double FloorSeconds() {
    static const double seconds = [] {
        std::vector<Product> products = FloorProducts();
        const size_t chunks = ChunkCount();
        double best = 1e30;
        for (int round = 0; round < kFloorRounds; ++round) {
            const double start = ThreadSeconds();
            RunFloor(products, chunks);
            best = std::min(best, ThreadSeconds() - start);
        }
        return best;
    }();
    return seconds;
}

// Runs `body` once per iteration and reports its CPU time in floors and against real time.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    Clips();
    const double floor = FloorSeconds();
    double spent = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        body();
        spent += ThreadSeconds() - start;
    }
    const double perIteration = spent / static_cast<double>(state.iterations());
    state.counters["floors"] = perIteration / floor;
    state.counters["real_time_factor"] = perIteration / AudioSeconds();
}

void Floor(benchmark::State& state) {
    std::vector<Product> products = FloorProducts();
    const size_t chunks = ChunkCount();
    state.counters["products"] = static_cast<double>(products.size());
    Measure(state, [&] { RunFloor(products, chunks); });
    // The floor itself, for figures taken outside this program.
    state.counters["floor_per_audio_second"] = FloorSeconds() / AudioSeconds();
}

// Features as a decoder takes them: each chunk's new frames are read once they are ready.
void Features(benchmark::State& state) {
    Measure(state, [] {
        for (const Clip& clip : Clips()) {
            OnlineNnet2FeaturePipeline features(DefaultFeatures());
            std::vector<float> frame(features.Dim());
            int32 read = 0;
            Feed(clip.audio, &features, [&] {
                for (; read < features.NumFramesReady(); ++read) {
                    features.GetFrame(read, frame.data());
                }
            });
            benchmark::DoNotOptimize(frame.data());
        }
    });
}

// The network over finished features, a chunk of frames at a time.
void Network(benchmark::State& state) {
    Measure(state, [] {
        for (const Clip& clip : Clips()) {
            MatrixFeatures features(clip.features);
            features.ready = 0;
            features.finished = false;
            nnet2::DecodableNnet2Online decodable(SampleModel().acoustic, SampleModel().transitions,
                                                  SampleConfig().decodable_opts, &features);
            const int32 total = clip.features.NumRows();
            int32 scored = 0;
            for (int32 ready = 0; ready < total;) {
                ready = std::min(total, ready + kFramesPerChunk);
                features.ready = ready;
                features.finished = ready == total;
                for (; scored < decodable.NumFramesReady(); ++scored) {
                    benchmark::DoNotOptimize(decodable.LogLikelihood(scored, 1));
                }
            }
        }
    });
}

// Log-likelihoods that are already known, as the search sees them.
class KnownScores : public DecodableInterface {
public:
    KnownScores(const Matrix<float>& scores, const TransitionModel& transitions)
        : mScores(scores), mTransitions(transitions) {}

    BaseFloat LogLikelihood(int32 frame, int32 index) override {
        return mScores(frame, mTransitions.TransitionIdToPdf(index));
    }
    bool IsLastFrame(int32 frame) const override { return frame + 1 == mScores.NumRows(); }
    int32 NumFramesReady() const override { return ready; }
    int32 NumIndices() const override { return mTransitions.NumTransitionIds(); }

    int32 ready = 0;

private:
    const Matrix<float>& mScores;
    const TransitionModel& mTransitions;
};

// The search over the wake-up graph, with a best path after every chunk, as a recogniser takes it.
void Search(benchmark::State& state) {
    const DecodingGraph graph = SampleGraph("wakeup");
    Lattice path;
    Measure(state, [&] {
        for (const Clip& clip : Clips()) {
            LatticeFasterOnlineDecoder decoder(graph, SampleConfig().decoder_opts);
            KnownScores scores(clip.scores, SampleModel().transitions);
            decoder.InitDecoding();
            const int32 total = clip.scores.NumRows();
            while (scores.ready < total) {
                scores.ready = std::min(total, scores.ready + kFramesPerChunk);
                decoder.AdvanceDecoding(&scores);
                decoder.GetBestPath(&path, false);
            }
            decoder.FinalizeDecoding();
            decoder.GetBestPath(&path, true);
        }
    });
}

// All three together, as the TDNN decoder runs them.
void Pipeline(benchmark::State& state) {
    const DecodingGraph graph = SampleGraph("wakeup");
    Measure(state, [&] {
        for (const Clip& clip : Clips()) {
            SampleDecoder(graph).Decode(clip.audio);
        }
    });
}

BENCHMARK(Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(Features)->Unit(benchmark::kMillisecond);
BENCHMARK(Network)->Unit(benchmark::kMillisecond);
BENCHMARK(Search)->Unit(benchmark::kMillisecond);
BENCHMARK(Pipeline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaldi::Testing

BENCHMARK_MAIN();
