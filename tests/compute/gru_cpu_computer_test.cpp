/*
 * Checks the GRU executor on the CPU against a plain double-precision network written out below.
 * Frames are ten floats each. In the streaming modes a call takes frames and a state and returns
 * two scores and the new state; in whole-window mode it takes frames alone, returns only the
 * scores, and the executor keeps the state between calls. The remaining tests cover inputs and
 * model files that must be refused.
 */
#include <cmath>
#include <numeric>
#include <random>

#include "executor_fixture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using testing::FloatNear;
using Testing::GruModel;
using testing::Pointwise;
using Doubles = std::vector<double>;

class Gru : public ExecutorFixture {
protected:
    // Hides the fixture's Open. The model has to be on disk and the mode set before that one runs
    // Init.
    int Open(const std::string& model, uint32_t mode) {
        WriteModel(model);
        mConfig.decode_mode_ = mode;
        return ExecutorFixture::Open(Asr::NnetComputeType::kGruCpu);
    }

    Floats Random(size_t count) {
        Floats values(count);
        std::generate(values.begin(), values.end(), [&] { return std::normal_distribution(0.0f, 0.3f)(mRandom); });
        return values;
    }

    GruModel RandomModel(uint32_t hiddenSize) {
        GruModel m(hiddenSize);
        for (Floats* block : {&m.gateWeights, &m.gateBiases, &m.candidateWeights, &m.candidateBiases, &m.outputWeights,
                              &m.outputBiases}) {
            *block = Random(block->size());
        }
        // The second half of the gate biases belongs to the update gates, so this is the last
        // unit's. A bias of 9 puts its gate near 0.9999, and most of its state survives the 99
        // frames of a window.
        m.gateBiases.back() = 9;  // so that one unit remembers further back than a window
        return m;
    }

    std::mt19937 mRandom{7};
};

// The textbook GRU, in double precision.
void ReferenceAdvance(const GruModel& m, const Floats& frames, Doubles& h) {
    const size_t size = h.size();
    for (size_t start = 0; start < frames.size(); start += 10) {
        // Weights are stored by row, ten inputs first and then the state, with one column per
        // unit. The bias count gives the row length: twice the state size for the gates, once for
        // the candidates.
        const auto unit = [&](const Floats& weights, const Floats& biases, size_t column, const Doubles& state) {
            double sum = biases[column];
            for (size_t row = 0; row < 10 + size; ++row) {
                sum += weights[row * biases.size() + column] * (row < 10 ? frames[start + row] : state[row - 10]);
            }
            return sum;
        };
        // The gates of all units must see the state before this frame, while h is overwritten one
        // unit at a time.
        const Doubles old = h;
        const auto gate = [&](size_t i) { return 1 / (1 + std::exp(-unit(m.gateWeights, m.gateBiases, i, old))); };
        Doubles afterReset(size);
        for (size_t i = 0; i < size; ++i) {
            afterReset[i] = gate(i) * old[i];
        }
        for (size_t i = 0; i < size; ++i) {
            const double z = gate(size + i);
            // Here z weighs the old state, so a gate near 1 remembers.
            h[i] = z * old[i] + (1 - z) * std::tanh(unit(m.candidateWeights, m.candidateBiases, i, afterReset));
        }
    }
}

Floats ReferenceScores(const GruModel& m, const Doubles& h, bool cosine) {
    Floats scores = m.outputBiases;
    for (size_t j = 0; j < 2; ++j) {
        Doubles column;
        for (size_t k = 0; k < h.size(); ++k) {
            column.push_back(m.outputWeights[2 * k + j]);
        }
        const auto dot = [](const Doubles& a, const Doubles& b) {
            return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
        };
        // The cosine form divides by the lengths of the state and of the weight column; the bias
        // is added unscaled.
        scores[j] += dot(h, column) / (cosine ? std::sqrt(dot(h, h) * dot(column, column)) : 1.0);
    }
    return scores;
}

TEST_F(Gru, ZeroWeightsHalveTheStateWithEveryFrame) {
    GruModel model(4);
    model.outputBiases = {0.25f, -3};
    // Normalised scores too: there is nothing to scale.
    for (const uint32_t mode : {kDecodeStreaming, kDecodeNormalized}) {
        ASSERT_EQ(Open(model.Bytes(), mode), 0);
        // Zero weights give gates of 0.5 and a candidate of 0, so each frame halves the state.
        // Fifty values are five frames, a division by 32: 32, 64 and -16 become 1, 2 and -0.5.
        ASSERT_EQ(Compute({Random(50), {32, 64, -16, 0}}), 0);
        EXPECT_EQ(mOutputs, (std::vector<Floats>{{0.25f, -3}, {1, 2, -0.5f, 0}}));
        ASSERT_EQ(Compute({Random(50), Floats(4)}), 0);
        EXPECT_EQ(mOutputs[0], model.outputBiases);
    }
}

TEST_F(Gru, StreamsLikeTheTextbookNetwork) {
    const GruModel model = RandomModel(7);
    // Of these modes only 2 yields cosine scores.
    for (const uint32_t mode : {1, 2, 9}) {
        ASSERT_EQ(Open(model.Bytes(), mode), 0);
        const Floats frames = Random(50);
        const Floats state = Random(7);
        Doubles expected(state.begin(), state.end());
        ReferenceAdvance(model, frames, expected);

        ASSERT_EQ(Compute({frames, state}), 0);
        ASSERT_EQ(mOutputs.size(), 2U);
        EXPECT_THAT(mOutputs[0], Pointwise(FloatNear(1e-5), ReferenceScores(model, expected, mode == 2)));
        EXPECT_THAT(mOutputs[1], Pointwise(FloatNear(1e-5), Floats(expected.begin(), expected.end())));
    }
}

TEST_F(Gru, CarriesItsStateFromWindowToWindow) {
    const GruModel model = RandomModel(7);
    ASSERT_EQ(Open(model.Bytes(), kDecodeWholeWindow), 0);
    const Floats frames = Random(990);
    Doubles state(7);
    std::vector<Floats> scores;
    for (int call = 0; call < 2; ++call) {
        ReferenceAdvance(model, frames, state);
        ASSERT_EQ(Compute({frames}), 0);
        ASSERT_EQ(mOutputs.size(), 1U);
        EXPECT_THAT(mOutputs[0], Pointwise(FloatNear(1e-5), ReferenceScores(model, state, false)));
        scores.push_back(mOutputs[0]);
    }
    // The same frames must score differently the second time, or the test could not tell a carried
    // state from a reset one.
    EXPECT_THAT(scores[0], testing::Not(Pointwise(FloatNear(1e-4), scores[1])));
}

TEST_F(Gru, RefusesBadInputs) {
    ASSERT_EQ(Open(GruModel(4).Bytes(), kDecodeStreaming), 0);
    // In turn: no state, an empty one, a broken last frame, and a state longer than the model's
    // four units.
    const std::vector<Floats> cases[] = {
        {Floats(50)}, {Floats(50), Floats()}, {Floats(51), Floats(4)}, {Floats(50), Floats(5)}};
    for (const auto& inputs : cases) {
        EXPECT_EQ(Compute(inputs), 1);
        EXPECT_TRUE(mOutputs.empty());
    }
    EXPECT_EQ(Compute({Floats(20), Floats(2)}), 0);
}

TEST_F(Gru, RefusesBadModels) {
    const std::string good = GruModel(4).Bytes();
    GruModel shortBiases(4);
    shortBiases.gateBiases.pop_back();
    GruModel hugeState(4);
    hugeState.hiddenSize = 0x80000004;  // The blocks' counts fit it modulo 2^32.

    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, 44), "in file size is error, modelSize:44"},
        {good + std::string(5120001 - good.size(), '\0'), "in file size is error"},
        {good.substr(0, 100), "init error:-2"},
        {good.substr(0, good.size() - 1), "init error:-7"},
        {shortBiases.Bytes(), "init error:-3"},
        {hugeState.Bytes(), "init error:-1"},
        {GruModel(352).Bytes(), "init error:-1"},
    };
    for (const auto& [model, reason] : cases) {
        // Some reasons occur in more than one case, so only a rise in the count proves that this
        // model was refused for it.
        const size_t before = mLog.Count(reason);
        EXPECT_EQ(Open(model, kDecodeStreaming), 1) << reason;
        EXPECT_EQ(mLog.Count(reason), before + 1) << reason;
        EXPECT_EQ(Compute({Floats(50), Floats(4)}), 1);
    }
    // The largest state that fits, one below the refused 352.
    EXPECT_EQ(Open(GruModel(351).Bytes(), kDecodeStreaming), 0);

    // A directory cannot be read as a model, which gives 6 instead of 1. The fixture's Open is
    // called directly because the one above would try to write to this path.
    mConfig.model_path_ = mDir.Path();
    EXPECT_EQ(ExecutorFixture::Open(Asr::NnetComputeType::kGruCpu), 6);
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
