#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <tuple>

#include "executor_fixture.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using Testing::NpuModel;

class Npu : public ExecutorFixture, public testing::WithParamInterface<NpuImplementorType> {
protected:
    Npu() { mConfig.implementor_type_ = GetParam(); }

    void Start(const NpuModel& model, bool async) {
        WriteModel(model.Bytes());
        mConfig.load_async_ = mConfig.compute_async_ = async;
        ASSERT_EQ(Open(), kNnetSuccess);
    }

    // Keeps the executor's thread busy after an operation that came late, until the returned promise is dropped.
    std::promise<void> HoldLateOperations() {
        std::promise<void> release;
        mConfig.result_callback_ = [released = release.get_future().share()](const NnetComputeRstInfo& info) {
            if (info.status_ == kNnetTimeout) {
                released.wait();
            }
        };
        return release;
    }

    void ExpectRecovery() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (Compute({{0, 0}}) == kNnetTimeout && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ExpectSmallModelWorks();
    }

    size_t Loads() const { return mLog.Count("Create buffer sucessfully"); }
};

INSTANTIATE_TEST_SUITE_P(BackEnd, Npu, testing::Values(kVelqImplementor, kThirdImplementor),
                         [](const auto& info) { return info.param == kVelqImplementor ? "Sdk" : "SecondRuntime"; });

TEST_P(Npu, PassesSeveralTensorsInOrder) {
    NpuModel model;
    const auto featureMajor = model.Input(2, 3);
    const auto state = model.Input(2, 1);
    const auto spliced = model.Splice(model.Transpose(featureMajor), {-1, 0});
    model.Output(model.Relu(model.Append(spliced, state)));
    model.Output(model.Softmax(model.Normalize(model.Reshape(state, 2))));

    for (const uint32_t initType : {0, 1}) {
        mConfig.init_type_ = initType;
        Start(model, initType == 1);
        ASSERT_EQ(Compute({{1, 2, 3, 4, 5, 6}, {7, -7}}), kNnetSuccess);
        ASSERT_EQ(mOutputs.size(), 2U);
        EXPECT_THAT(mOutputs[0], ElementsAre(1, 4, 2, 5, 7, 2, 5, 3, 6, 0));
        const float first = 1 / (1 + std::exp(-2.0f));
        EXPECT_THAT(mOutputs[1], testing::Pointwise(testing::FloatNear(1e-6), Floats{first, 1 - first}));
    }
    EXPECT_EQ(mLog.Count("Load model from memory sucess"), GetParam() == kVelqImplementor ? 1U : 0U);
}

TEST_P(Npu, BadInputsUnloadTheModel) {
    Start(SmallNpuModel(), false);
    EXPECT_EQ(Compute({Floats()}), kNnetNullInput);
    EXPECT_EQ(Compute({{1, 2, 3}}), kNnetFailure);
    EXPECT_EQ(Compute({{1, 2}, {3, 4}}), kNnetFailure);
    ExpectSmallModelWorks();
    ExpectSmallModelWorks();
    EXPECT_EQ(Loads(), 4U);
}

// The SDK is asked for a tensor's memory before an input without a buffer is refused; the second runtime is not.
TEST_P(Npu, TheBackEndsCheckAnInputAndItsTensorInTheirOwnOrder) {
    Start(SmallNpuModel(), false);
    const std::string library =
        GetParam() == kVelqImplementor ? Testing::BuildPath("lib/libtorvex.so") : Testing::SecondRuntimePath();
    const std::unique_ptr<void, int (*)(void*)> handle(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), dlclose);
    ASSERT_NE(handle, nullptr) << "the executor has the library open";
    const auto requests = reinterpret_cast<int (*)()>(dlsym(handle.get(), "NpuStandIn_RawBufferRequests"));
    ASSERT_NE(requests, nullptr);

    const int before = requests();
    EXPECT_EQ(Compute({Floats()}), kNnetNullInput);
    EXPECT_EQ(requests() - before, GetParam() == kVelqImplementor ? 1 : 0);
}

TEST_P(Npu, BadModelsFailToLoadAndLeaveNothingBehind) {
    NpuModel noOutputs;
    noOutputs.Input(1, 2);
    NpuModel misfit;
    misfit.Output(misfit.Affine(misfit.Input(1, 2), {1, 2, 3}, {0}));
    const std::string good = SmallNpuModel().Bytes();

    for (const uint32_t initType : {0, 1}) {
        mConfig.init_type_ = initType;
        Start(SmallNpuModel(), true);
        for (const std::string& bad :
             {std::string(), good.substr(0, good.size() - 1), noOutputs.Bytes(), misfit.Bytes()}) {
            WriteModel(bad);
            EXPECT_EQ(Compute({{3, 4}}), kNnetFailure);
        }
        std::filesystem::remove(mConfig.model_path_);
        EXPECT_EQ(mComputer->LoadModel(kPatienceMs), kNnetFailure);
        WriteModel(good);
        ExpectSmallModelWorks();
    }
}

TEST_P(Npu, RuntimeCodesAreClassifiedAndReported) {
    const std::pair<int, NnetResult> cases[] = {
        {-18, kNnetFailure}, {-19, kNnetServiceReset}, {-20, kNnetServiceReset}, {-21, kNnetFailure}};
    for (const bool async : {false, true}) {
        for (const auto& [code, expected] : cases) {
            SCOPED_TRACE(code);
            std::vector<NnetComputeRstInfo> reports;
            mConfig.result_callback_ = [&](const NnetComputeRstInfo& info) { reports.push_back(info); };
            NpuModel model = SmallNpuModel();
            model.runResult = code;
            Start(model, async);
            const size_t opened = mLog.Count("Npu library load success");

            EXPECT_EQ(Compute({{3, 4}}), expected);
            EXPECT_TRUE(mOutputs.empty());
            ASSERT_EQ(reports.size(), async ? 2U : 1U) << "only an asynchronous load is reported";
            EXPECT_THAT(reports.back(), FieldsAre(0, code, kNnetFailure));
            EXPECT_EQ(mLog.Count("Npu library load success") - opened, expected == kNnetServiceReset ? 1U : 0U);

            WriteModel(SmallNpuModel().Bytes());
            ExpectSmallModelWorks();
            EXPECT_THAT(reports.back(), FieldsAre(0, 0, kNnetSuccess));
        }
    }
}

TEST_P(Npu, ALateRunIsATimeOutEvenIfItWasWaitedFor) {
    NnetComputeRstInfo report;
    mConfig.result_callback_ = [&](const NnetComputeRstInfo& info) { report = info; };
    NpuModel model = SmallNpuModel();
    model.runDelayMs = 20;
    Start(model, false);
    EXPECT_EQ(Compute({{3, 4}}, 5), kNnetTimeout);
    EXPECT_TRUE(mOutputs.empty());
    EXPECT_THAT(report, FieldsAre(testing::Ge(20), 0, kNnetTimeout));
    ExpectSmallModelWorks();
    EXPECT_EQ(Loads(), 1U);
}

TEST_P(Npu, ASlowRunOrLoadBlocksOnlyUntilItEnds) {
    for (const bool slowLoad : {false, true}) {
        Close();
        const Testing::LogCapture log;
        NpuModel model = SmallNpuModel();
        (slowLoad ? model.loadDelayMs : model.runDelayMs) = 20;
        {
            const auto hold = HoldLateOperations();
            Start(model, true);
            if (!slowLoad) {
                ASSERT_EQ(mComputer->LoadModel(kPatienceMs), kNnetSuccess);
            }
            EXPECT_EQ(Compute({{3, 4}}, 5, 5), kNnetTimeout);
            EXPECT_TRUE(log.Contains(slowLoad ? "Npu is runing timeout, msgId:1" : "Npu is runing timeout, msgId:2"));
            EXPECT_EQ(Compute({{3, 4}}), kNnetTimeout);
            EXPECT_EQ(log.Count("Npu is blocking"), 1U);
            mComputer->UnloadModel();
        }
        ExpectRecovery();
        EXPECT_EQ(log.Count("Create buffer sucessfully"), 1U);
    }
}

TEST_P(Npu, ARunMayFollowItsLoadAtOnce) {
    Start(SmallNpuModel(), true);
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        ExpectSmallModelWorks();
        mComputer->UnloadModel();
    }
    EXPECT_EQ(Loads(), 300U);
}

TEST_P(Npu, MayBeDroppedDuringARun) {
    NpuModel model = SmallNpuModel();
    model.runDelayMs = 50;
    Start(model, true);
    EXPECT_EQ(Compute({{3, 4}}, 1), kNnetTimeout);
    Close();
    EXPECT_TRUE(mLog.Contains("trigger timeout")) << "the slot is given back after the run";
}

TEST_P(Npu, IsInitialisedOnce) {
    Start(SmallNpuModel(), true);
    EXPECT_EQ(mComputer->Init(mConfig), kNnetFailure);
    ExpectSmallModelWorks();
    EXPECT_FALSE(mLog.Contains("release the"));

    const auto computer = mComputer;
    Close();
    mComputer = computer;
    EXPECT_EQ(Compute({{3, 4}}), kNnetFailure);
    EXPECT_EQ(mComputer->Init(mConfig), kNnetFailure);
}

using SecondRuntime = ExecutorFixture;

TEST_F(SecondRuntime, NeedsALibraryWithAllItsFunctions) {
    WriteModel(SmallNpuModel().Bytes());
    mConfig.implementor_type_ = kThirdImplementor;
    const std::tuple<std::string, const char*, size_t> cases[] = {
        {"libvocnet.so", "Npu lib path invalid", 1},
        {mConfig.model_path_, "third Npu lib open failed: ", 1},
        {Testing::BuildPath("lib/libtorvex.so"), "Npu load function failed: ", 11},
    };
    for (const auto& [path, reason, count] : cases) {
        mConfig.library_path_ = path;
        EXPECT_EQ(Open(), kNnetFailure);
        EXPECT_EQ(mLog.Count(reason), count) << reason;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
