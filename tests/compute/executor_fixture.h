/*
 * Gives the executor tests one executor at a time, along with its model file, configuration and
 * captured log. A test writes the model, calls Open and then Compute, and finds the results as
 * plain floats in mOutputs. Open closes the previous executor first, so it can be called
 * repeatedly.
 */
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "compute/asr_nnet_computer_factory.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/nnet_models.h"

namespace DodazOreduz::Speech::Utils {

using Floats = std::vector<float>;

// Long enough for any machine.
inline constexpr int kPatienceMs = 60000;

// Gives {x + 2y + 0.5, -y} for {x, y}.
inline Testing::NpuModel SmallNpuModel() {
    Testing::NpuModel model;
    model.Output(model.Affine(model.Input(1, 2), {1, 2, 0, -1}, {0.5f, 0}));
    return model;
}

// One executor with its model file.
class ExecutorFixture : public testing::Test {
protected:
    ExecutorFixture() {
        mConfig.model_path_ = mDir / "model";
        mConfig.model_name_ = "keyword";
        mConfig.library_path_ = Testing::SecondRuntimePath();
    }

    // Runs while mLog and mDir still exist, which Close and the executor may need.
    ~ExecutorFixture() override { Close(); }

    void WriteModel(const std::string& bytes) const { Testing::WriteFile(mConfig.model_path_, bytes); }

    int Open(Asr::NnetComputeType type = Asr::NnetComputeType::kNpu) {
        Close();
        mComputer = Asr::AsrNnetComputerFactory::CreateAsrNnetComputer(type);
        const int ret = mComputer->Init(mConfig);
        // Only a pooled executor that opened successfully makes Close wait for the release
        // message.
        mPooled = ret == 0 && type == Asr::NnetComputeType::kNpu;
        return ret;
    }

    // Returns once a pooled executor has given its slot back.
    void Close() {
        // Counted before UnInit, because the message may be logged at any moment after it.
        const size_t released = mLog.Count("release the");
        if (mComputer) {
            std::exchange(mComputer, nullptr)->UnInit();
        }
        if (std::exchange(mPooled, false)) {
            EXPECT_TRUE(mLog.WaitFor("release the", released + 1));
        }
    }

    // Leaves the outputs in mOutputs.
    int Compute(std::vector<Floats> inputs, int runTimeoutMs = kPatienceMs, int loadTimeoutMs = kPatienceMs) {
        NnetTensors tensors;
        for (Floats& input : inputs) {
            tensors.push_back(BorrowTensor(input.data(), input.size()));
        }
        NnetTensors outputs;
        const int ret = mComputer->Compute(tensors, outputs, runTimeoutMs, loadTimeoutMs);
        // Cleared after a failure too, so old outputs cannot pass for new ones.
        mOutputs.clear();
        for (const auto& [buffer, bytes] : outputs) {
            const auto* values = static_cast<const float*>(buffer.get());
            mOutputs.emplace_back(values, values + bytes / sizeof(float));
        }
        return ret;
    }

    void ExpectSmallModelWorks() {
        // 3 + 2 * 4 + 0.5 is 11.5, and the second output is -4.
        EXPECT_EQ(Compute({{3, 4}}), kNnetSuccess);
        EXPECT_EQ(mOutputs, (std::vector<Floats>{{11.5f, -4}}));
    }

    Testing::LogCapture mLog;
    Testing::TempDir mDir;
    ComputerConfig mConfig;
    std::shared_ptr<INnetComputer> mComputer;
    std::vector<Floats> mOutputs;

private:
    bool mPooled = false;
};

}  // namespace DodazOreduz::Speech::Utils
