/*
 * Damages model files of both network kinds by cutting them, overwriting their numbers or changing
 * single bytes, then parses each result and computes scores with it. Two outcomes are allowed: a
 * toolkit error, or a complete run in which the scores are finite. Runs makes that distinction for
 * all the tests, and picks the network kind by the start of the sample's path.
 */
#include <cmath>
#include <random>

#include "toolkit/model_support.h"
#include "toolkit/nnet2/decodable_nnet2_online.h"
#include "toolkit/nnet3/decodable_online_looped.h"

namespace kaldi::Testing {
namespace {

constexpr int32 kFrames = 3;

// Takes an rvalue so that callers can pass a decodable built on the spot. Ids start at 1, as
// transition ids do in Kaldi.
void ExpectFiniteScores(DecodableInterface&& decodable) {
    for (int32 frame = 0; frame < kFrames; ++frame) {
        for (int32 id = 1; id <= decodable.NumIndices(); ++id) {
            ASSERT_TRUE(std::isfinite(decodable.LogLikelihood(frame, id)));
        }
    }
}

MatrixFeatures Ones(int32 dim) {
    MatrixFeatures features(Matrix<float>(kFrames, dim));
    // The row after the last one marks the end of the data, so the fill also covers any padding
    // between rows.
    std::fill(features.rows.Data(), features.rows.RowData(kFrames), 1);
    return features;
}

void RunNnet2(const std::string& bytes, bool half) {
    const auto model = Parse<Model<nnet2::AmNnet>>(bytes, half);
    // The width comes from the model itself, so a damaged model is given features of the size it
    // claims.
    MatrixFeatures features = Ones(model.acoustic.GetNnet().InputDim());
    ExpectFiniteScores(nnet2::DecodableNnet2Online(model.acoustic, model.transitions, {}, &features));
}

void RunNnet3(const std::string& bytes, bool half) {
    const auto model = Parse<Model<nnet3::AmNnetSimple>>(bytes, half);
    const nnet3::DecodableNnetSimpleLoopedInfo info({}, model.acoustic);
    MatrixFeatures features = Ones(model.acoustic.InputDim());
    ExpectFiniteScores(nnet3::DecodableAmNnetLoopedOnline(model.transitions, info, &features, nullptr));
}

struct Sample {
    const char* file;
    bool half = false;
};

// Anything but a normal run or a toolkit error, such as a failed allocation, fails these tests.
class DamagedModel : public ::testing::TestWithParam<Sample> {
protected:
    DamagedModel() {
        // The file is rewritten in its half form by a round trip through the nnet2 types, so this
        // flag suits nnet2 samples only.
        if (GetParam().half) {
            mBytes = Serialize(Parse<Model<nnet2::AmNnet>>(mBytes), true, true);
        }
        ::testing::internal::CaptureStderr();
    }
    // Ends the capture begun in the constructor. GoogleTest allows one at a time, so the next test
    // could not start its own otherwise.
    ~DamagedModel() override { ::testing::internal::GetCapturedStderr(); }

    static bool Runs(const std::string& bytes) {
        try {
            (std::string_view(GetParam().file).substr(0, 5) == "nnet2" ? RunNnet2 : RunNnet3)(bytes, GetParam().half);
            return true;
        } catch (const std::runtime_error& error) {
            // Toolkit errors carry no text here. A runtime_error from elsewhere would normally
            // have some and fails the test, while a bad_alloc is not caught at all.
            EXPECT_STREQ(error.what(), "");
            return false;
        }
    }

    std::string mBytes = VectorFile(GetParam().file);
};

TEST_P(DamagedModel, CutShortIsAnError) {
    // The whole file must run, or the failures below would prove nothing about the cuts.
    ASSERT_TRUE(Runs(mBytes));
    // Text is slow to parse, and complete without its last line feed.
    const bool text = mBytes.front() != '\0';
    // The flag counts as 1 for text. Of 1000 bytes, text is cut at 0, 7 and so on up to 994, and
    // binary at each size from 0 to 999.
    for (size_t size = 0; size < mBytes.size() - text; size += text ? 7 : 1) {
        ASSERT_FALSE(Runs(mBytes.substr(0, size))) << size;
    }
}

TEST_P(DamagedModel, WrongNumbersAreErrorsOrHarmless) {
    const bool text = mBytes.front() != '\0';
    int errors = 0;
    // Sizes follow a size byte, or in text a token or an equals sign.
    for (size_t at = 2; at + sizeof(int32) < mBytes.size(); ++at) {
        const bool number =
            text ? std::isdigit(static_cast<uint8_t>(mBytes[at])) && (mBytes[at - 2] == '>' || mBytes[at - 1] == '=')
                 : mBytes[at - 1] == '\4';
        if (!number) {
            continue;
        }
        for (const int32 wrong : {0, -1, 3, 60000, INT32_MAX, INT32_MIN}) {
            std::string damaged = mBytes;
            if (text) {
                // Replaces the number up to the next blank, so the new one may be longer or
                // shorter: in "<Dim> 40" the 40 can become 60000.
                damaged.replace(at, damaged.find_first_of(" \n", at) - at, std::to_string(wrong));
            } else {
                damaged.replace(at, sizeof(wrong), reinterpret_cast<const char*>(&wrong), sizeof(wrong));
            }
            errors += !Runs(damaged);
        }
    }
    // Shows that the search above found numbers to damage and that some of the damage was noticed.
    EXPECT_GT(errors, 0);
}

TEST_P(DamagedModel, WrongBytesAreErrorsOrHarmless) {
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 random(1);
    for (int round = 0; round < 500; ++round) {
        std::string damaged = mBytes;
        damaged[random() % damaged.size()] = static_cast<char>(round % 2 == 0 ? random() : 0x7F);
        Runs(damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedModel,
                         ::testing::Values(Sample{"nnet2/blocks/model.mdl"}, Sample{"nnet2/convolution/model.mdl"},
                                           Sample{"nnet2/mixture/model.mdl", true},
                                           Sample{"nnet2/old_fields/model_old.txt"}, Sample{"nnet3/assorted/model.mdl"},
                                           Sample{"nnet3/tdnn_lstm/model.txt"}, Sample{"nnet2/activations/model.mdl"},
                                           Sample{"nnet2/tdnn/model.mdl", true}, Sample{"nnet3/tdnn/model.mdl"},
                                           Sample{"nnet3/tdnnf/model.mdl"}));

}  // namespace
}  // namespace kaldi::Testing
