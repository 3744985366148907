#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/feat/online_feature_interface.h"
#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/matrix/matrix.h"

// What the tests of records, models and decodables share.
namespace kaldi::Testing {

// The bytes of a file of the conformance vectors, and the names in one of their folders.
std::string ConformanceFile(const std::string& relative);
std::vector<std::string> ConformanceFolders(const std::string& relative);

// A file of the repository's own vectors, for tests that know its content and so cannot take another set.
std::string VectorFile(const std::string& relative);

// The rows of numbers in a text, without its comment lines.
std::vector<std::vector<double>> ParseTable(const std::string& text);

// A text of names, each followed by a matrix.
std::vector<std::pair<std::string, Matrix<float>>> ParseNamedMatrices(const std::string& text);

// Runs `action`, which must raise a toolkit error, and gives what it wrote to standard error.
std::string ErrorOf(const std::function<void()>& action);

// `text` with the first `from` replaced, which must be there.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

::testing::AssertionResult Near(const MatrixBase<float>& actual, const MatrixBase<float>& expected, double tolerance);

// Reads an object from the bytes of a file; `extra` are the arguments of its Read after the form.
template <typename Object, typename... Extra>
Object Parse(const std::string& bytes, Extra... extra) {
    std::istringstream stream(bytes);
    bool binary = false;
    InitKaldiInputStream(stream, &binary);
    Object object;
    object.Read(stream, binary, extra...);
    return object;
}

template <typename Object, typename... Extra>
std::string Serialize(const Object& object, bool binary, Extra... extra) {
    std::ostringstream stream;
    InitKaldiOutputStream(stream, binary);
    object.Write(stream, binary, extra...);
    return stream.str();
}

// A whole model file.
template <typename Acoustic>
struct Model {
    void Read(std::istream& is, bool binary, bool half = false) {
        transitions.Read(is, binary);
        acoustic.Read(is, binary, half);
    }
    void Write(std::ostream& os, bool binary, bool half = false) const {
        transitions.Write(os, binary);
        acoustic.Write(os, binary, half);
    }

    TransitionModel transitions;
    Acoustic acoustic;
};

// The rows of a matrix as features, of which the test decides how many are ready.
struct MatrixFeatures : OnlineFeatureInterface {
    explicit MatrixFeatures(Matrix<float> all) : rows(std::move(all)), ready(rows.NumRows()) {}

    int32 Dim() const override { return rows.NumCols(); }
    int32 NumFramesReady() const override { return ready; }
    bool IsLastFrame(int32 frame) const override { return finished && frame == ready - 1; }
    BaseFloat FrameShiftInSeconds() const override { return 0.01f; }
    void GetFrame(int32 frame, BaseFloat* features) override;

    Matrix<float> rows;
    int32 ready;
    bool finished = true;
};

// Appends to `scores` the frames before `end` that it lacks, with one column for each pdf.
void ReadScores(DecodableInterface* decodable, const TransitionModel& transitions, int32 end, Matrix<float>* scores);

// Follows the conformance file `name`.ready.txt: before each of its rows `advance` gets the features that are to be
// ready and whether they have ended. Every frame is read once it is ready, and must be that of `name`.mat.
void ExpectScoresAsRecorded(const std::string& name, DecodableInterface* decodable, const TransitionModel& transitions,
                            double tolerance, const std::function<void(int32 ready, bool finished)>& advance);
void ExpectScoresAsRecorded(const std::string& name, DecodableInterface* decodable, const TransitionModel& transitions,
                            double tolerance, MatrixFeatures* features);

}  // namespace kaldi::Testing
