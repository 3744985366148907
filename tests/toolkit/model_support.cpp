/*
 * Loads recorded test data and compares toolkit results with it. Small readers turn text into
 * tables and named matrices, Near compares matrices, and ErrorOf and Replaced help to test
 * failures. For scores, a recorded schedule drives the input step by step: the callback makes more
 * input available, the decodable is asked how far it has got, and the scores it gives are compared
 * at the end. MatrixFeatures supplies that input up to the limit set by the schedule.
 */
#include "toolkit/model_support.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "support/files.h"
#include "support/test_paths.h"

namespace kaldi::Testing {

using DodazOreduz::Testing::ConformancePath;

std::string ConformanceFile(const std::string& relative) {
    return DodazOreduz::Testing::ReadFile(ConformancePath(relative));
}

std::vector<std::string> ConformanceFolders(const std::string& relative) {
    std::vector<std::string> names = DodazOreduz::Testing::ListDir(ConformancePath(relative));
    // A test that loops over the names would pass without checking anything if the folder were
    // empty.
    EXPECT_FALSE(names.empty()) << relative;
    return names;
}

std::string VectorFile(const std::string& relative) {
    return DodazOreduz::Testing::ReadFile(DodazOreduz::Testing::TestDataPath("conformance/" + relative));
}

std::vector<std::vector<double>> ParseTable(const std::string& text) {
    std::vector<std::vector<double>> table;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Testing for an empty line first is what makes front() valid.
        if (!line.empty() && line.front() != '#') {
            std::istringstream numbers(line);
            // Reading stops at the first word that is not a number, so the rest of such a line is
            // dropped.
            table.emplace_back(std::istream_iterator<double>(numbers), std::istream_iterator<double>());
        }
    }
    return table;
}

std::vector<std::pair<std::string, Matrix<float>>> ParseNamedMatrices(const std::string& text) {
    std::vector<std::pair<std::string, Matrix<float>>> matrices;
    std::istringstream stream(text);
    for (std::string name; stream >> name;) {
        // The matrix is read in place in text form and leaves the stream behind its end, where the
        // loop expects the next name.
        matrices.emplace_back(name, Matrix<float>()).second.Read(stream, false);
    }
    return matrices;
}

// A toolkit error writes its message to stderr and throws a runtime_error with empty text, so an
// empty outcome is the proof that such an error was raised. No error, another exception or a
// runtime_error with text makes the check fail and shows what happened instead.
std::string ErrorOf(const std::function<void()>& action) {
    std::string outcome = "no error was raised";
    ::testing::internal::CaptureStderr();
    try {
        // Exceptions are caught here so that the capture of stderr is ended before the function
        // returns.
        action();
    } catch (const std::runtime_error& error) {
        outcome = error.what();
    } catch (const std::exception& error) {
        outcome = std::string("not a toolkit error: ") + error.what();
    }
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, "");
    return message;
}

// Just the first occurrence is replaced. If there is none, replace() throws out_of_range, so a
// test cannot go on with unchanged text by mistake.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

::testing::AssertionResult Near(const MatrixBase<float>& actual, const MatrixBase<float>& expected, double tolerance) {
    if (actual.NumRows() != expected.NumRows() || actual.NumCols() != expected.NumCols()) {
        return ::testing::AssertionFailure() << actual.NumRows() << " x " << actual.NumCols() << " instead of "
                                             << expected.NumRows() << " x " << expected.NumCols();
    }
    for (int32 row = 0; row < actual.NumRows(); ++row) {
        for (int32 col = 0; col < actual.NumCols(); ++col) {
            // Written as a negated "within tolerance" so that NaN, for which any comparison is
            // false, counts as a difference.
            if (!(std::fabs(actual(row, col) - expected(row, col)) <= tolerance)) {
                return ::testing::AssertionFailure() << actual(row, col) << " instead of " << expected(row, col)
                                                     << " in row " << row << ", column " << col;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

void MatrixFeatures::GetFrame(int32 frame, BaseFloat* features) {
    // On failure this returns from GetFrame alone and leaves the output unwritten; the caller
    // carries on.
    ASSERT_TRUE(frame >= 0 && frame < ready) << "frame " << frame << " is not ready";
    std::copy_n(rows.RowData(frame), rows.NumCols(), features);
}

void ReadScores(DecodableInterface* decodable, const TransitionModel& transitions, int32 end, Matrix<float>* scores) {
    const int32 begin = scores->NumRows();
    scores->Resize(end, transitions.NumPdfs(), kUndefined);
    for (int32 frame = begin; frame < end; ++frame) {
        // Transition ids start at 1. Several can share a pdf, and its column is then written more
        // than once.
        for (int32 id = 1; id <= decodable->NumIndices(); ++id) {
            (*scores)(frame, transitions.TransitionIdToPdf(id)) = decodable->LogLikelihood(frame, id);
        }
    }
}

// A row of the schedule holds the input frames to make ready, whether the input is finished, and
// the number of frames the decodable must then offer. That number can lag behind the input, so it
// is checked at each step and not just at the end.
void ExpectScoresAsRecorded(const std::string& name, DecodableInterface* decodable, const TransitionModel& transitions,
                            double tolerance, const std::function<void(int32 ready, bool finished)>& advance) {
    SCOPED_TRACE(name);
    Matrix<float> scores;
    for (const std::vector<double>& step : ParseTable(ConformanceFile(name + ".ready.txt"))) {
        const bool finished = step.at(1) != 0;
        advance(static_cast<int32>(step.at(0)), finished);
        const int32 ready = decodable->NumFramesReady();
        ASSERT_EQ(ready, step.at(2));
        // The newest frame counts as the last one exactly when the input is finished.
        EXPECT_EQ(decodable->IsLastFrame(ready - 1), finished);
        ReadScores(decodable, transitions, ready, &scores);
    }
    EXPECT_TRUE(Near(scores, Parse<Matrix<float>>(ConformanceFile(name + ".mat")), tolerance));
}

// `features` must be the object that the decodable reads from, or moving its limit would have no
// effect.
void ExpectScoresAsRecorded(const std::string& name, DecodableInterface* decodable, const TransitionModel& transitions,
                            double tolerance, MatrixFeatures* features) {
    ExpectScoresAsRecorded(name, decodable, transitions, tolerance, [features](int32 ready, bool finished) {
        features->ready = ready;
        features->finished = finished;
    });
}

}  // namespace kaldi::Testing
