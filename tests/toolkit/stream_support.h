#pragma once

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "model_support.h"
#include "support/files.h"
#include "toolkit/feat/online_nnet2_feature_pipeline.h"
#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/matrix/matrix.h"
#include "toolkit/memory/bulk_memory.h"
#include "toolkit/memory/reserved_array.h"
#include "toolkit/search/lattice.h"

// What the tests of the features and the search share.
namespace kaldi::Testing {

using Rows = std::vector<std::vector<float>>;

constexpr size_t kChunk = 3200;

// What the C library's heap, the bulk memory and the reserved rooms hold.
inline int64_t BytesInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<int64_t>(heap.uordblks + heap.hblkhd + BulkBytesInUse() + ReservedBytesInUse());
}

// False where a sanitizer has replaced the C library's heap, whose statistics then miss what is allocated.
inline bool HeapIsCounted() {
    const int64_t before = BytesInUse();
    const std::vector<char> probe(1 << 20);
    return BytesInUse() - before >= static_cast<int64_t>(probe.size());
}

inline std::vector<float> ReadAudio(const std::string& path) {
    const std::vector<int16_t> samples = DodazOreduz::Testing::ReadWav(path);
    return {samples.begin(), samples.end()};
}

inline Rows ReadRows(const std::string& path) {
    Matrix<float> matrix;
    ReadKaldiObject(path, &matrix);
    Rows rows;
    for (int32 r = 0; r < matrix.NumRows(); ++r) {
        rows.emplace_back(matrix.RowData(r), matrix.RowData(r) + matrix.NumCols());
    }
    return rows;
}

template <typename T>
std::vector<T> ParseAll(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<T>(in), {}};
}

// The lines of a file, without the empty ones and the comments.
inline std::vector<std::string> ReadLines(const std::string& path) {
    std::istringstream in(DodazOreduz::Testing::ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

// Columns from `pitchColumn` on have a tolerance of their own.
inline testing::AssertionResult RowsNear(const Rows& actual, const Rows& expected, float tolerance,
                                         size_t pitchColumn = SIZE_MAX, float pitchTolerance = 0) {
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " rows, expected " << expected.size();
    }
    for (size_t r = 0; r < actual.size(); ++r) {
        if (actual[r].size() != expected[r].size()) {
            return testing::AssertionFailure() << actual[r].size() << " columns, expected " << expected[r].size();
        }
        for (size_t c = 0; c < actual[r].size(); ++c) {
            if (!(std::abs(actual[r][c] - expected[r][c]) <= (c < pitchColumn ? tolerance : pitchTolerance))) {
                return testing::AssertionFailure()
                       << "row " << r << ", column " << c << ": " << actual[r][c] << ", expected " << expected[r][c];
            }
        }
    }
    return testing::AssertionSuccess();
}

// What the call writes to standard error.
inline std::string Reported(const std::function<void()>& call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// The features of the sample model.
inline OnlineNnet2FeaturePipelineInfo DefaultFeatures() {
    OnlineNnet2FeaturePipelineInfo info;
    info.mfcc_opts = {{0}, {40, 40, -200}, 40, false};
    info.fbank_opts.frame_opts.dither = 0;
    info.plp_opts.frame_opts.dither = 0;
    info.add_pitch = true;
    info.pitch_process_opts = {10, 10, 0};
    return info;
}

// Feeds the audio in chunks, finishes the input together with the last one, and calls `step` after each.
inline void Feed(const std::vector<float>& audio, OnlineNnet2FeaturePipeline* pipeline,
                 const std::function<void()>& step) {
    for (size_t begin = 0; begin < audio.size(); begin += kChunk) {
        pipeline->AcceptWaveform(kSampleRate, &audio[begin], std::min(kChunk, audio.size() - begin));
        if (begin + kChunk >= audio.size()) {
            pipeline->InputFinished();
        }
        step();
    }
}

// Appends the frames that have become ready.
inline void FetchNew(OnlineFeatureInterface* features, Rows* rows) {
    for (auto frame = static_cast<int32>(rows->size()); frame < features->NumFramesReady(); ++frame) {
        features->GetFrame(frame, rows->emplace_back(features->Dim()).data());
    }
}

// Scores from a table with a row for each frame. Its columns are the pdfs of a model, or else the ids from 1.
class TableDecodable : public DecodableInterface {
public:
    explicit TableDecodable(Rows scores, const TransitionModel* transitions = nullptr)
        : numReady(static_cast<int32>(scores.size())), mScores(std::move(scores)), mTransitions(transitions) {}

    BaseFloat LogLikelihood(int32 frame, int32 index) override {
        if (requested.empty() || requested.back() != frame) {
            requested.push_back(frame);
        }
        return mScores.at(frame).at(mTransitions != nullptr ? mTransitions->TransitionIdToPdf(index) : index - 1);
    }
    bool IsLastFrame(int32 frame) const override { return frame + 1 == static_cast<int32>(mScores.size()); }
    int32 NumFramesReady() const override { return numReady; }
    int32 NumFramesNnetComputed() const override { return numComputed; }
    int32 NumIndices() const override {
        return mTransitions != nullptr ? mTransitions->NumTransitionIds() : static_cast<int32>(mScores[0].size());
    }
    void DeleteLogs(int32 count) override { deleted.push_back(count); }

    int32 numReady;
    int32 numComputed = 0;
    std::vector<int32> requested;
    std::vector<int32> deleted;

private:
    Rows mScores;
    const TransitionModel* mTransitions;
};

struct Path {
    std::vector<int32_t> ids;
    std::vector<int32_t> words;
    LatticeWeight weight;
};

inline Path ToPath(const Lattice& lattice) {
    Path path;
    EXPECT_TRUE(fst::GetLinearSymbolSequence(lattice, &path.ids, &path.words, &path.weight));
    return path;
}

}  // namespace kaldi::Testing
