/*
 * Exercises the process-wide pool of NPU executors: its size, the reuse of ids, and a process exit
 * while runs are still going on. AllocInst takes a slot and UnInit gives it back, and a failed
 * Init must not keep one either. Because the pool outlives a single test, each test has to leave
 * it empty for the next.
 */
#include <cstdlib>
#include <filesystem>

#include "compute/asr_nnet_computer_client.h"
#include "executor_fixture.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using Asr::AsrNnetComputerClient;
using ComputerPool = ExecutorFixture;

TEST_F(ComputerPool, TheFactoryKnowsTwoKinds) {
    // A null without the log line: kCpu is a known kind that has no executor here.
    EXPECT_FALSE(Asr::AsrNnetComputerFactory::CreateAsrNnetComputer(Asr::NnetComputeType::kCpu));
    EXPECT_FALSE(mLog.Contains("Unknown computer type"));
    EXPECT_FALSE(Asr::AsrNnetComputerFactory::CreateAsrNnetComputer(static_cast<Asr::NnetComputeType>(2)));
    EXPECT_TRUE(mLog.Contains("Unknown computer type: 2"));
}

TEST_F(ComputerPool, HoldsThirtyAndReusesAFreedId) {
    std::vector<std::shared_ptr<NpuNnetComputer>> computers;
    for (uint32_t id = 0; id < 30; ++id) {
        computers.push_back(AsrNnetComputerClient::AllocInst());
        ASSERT_TRUE(computers.back());
        EXPECT_EQ(computers.back()->InstanceId(), id);
    }
    EXPECT_FALSE(AsrNnetComputerClient::AllocInst());
    Asr::AsrNnetComputeListener().ReleaseInst(30);
    EXPECT_TRUE(mLog.Contains("npuInstanceId [30] is bigger than size [30]"));

    const auto freed = computers[5];
    freed->UnInit();
    computers[5] = AsrNnetComputerClient::AllocInst();
    ASSERT_TRUE(computers[5]);
    EXPECT_EQ(computers[5]->InstanceId(), 5U);

    // The old object is still alive, but slot 5 now belongs to its successor, so this second call
    // must free nothing.
    freed->UnInit();
    EXPECT_FALSE(AsrNnetComputerClient::AllocInst()) << "a slot is given back only once";
    for (const auto& computer : computers) {
        computer->UnInit();
    }
}

TEST_F(ComputerPool, NeitherFailedNorFinishedExecutorsKeepASlot) {
    mConfig.load_async_ = true;
    mConfig.implementor_type_ = 2;
    // More rounds than the 30 slots, so a slot lost each time would make AllocInst return null.
    for (int i = 0; i < 40; ++i) {
        const auto computer = AsrNnetComputerClient::AllocInst();
        ASSERT_TRUE(computer);
        EXPECT_EQ(computer->Init(mConfig), kNnetFailure);
    }
    mConfig.implementor_type_ = kVelqImplementor;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Open(), kNnetSuccess);
    }
    EXPECT_EQ(std::static_pointer_cast<NpuNnetComputer>(mComputer)->InstanceId(), 0U);
}

TEST_F(ComputerPool, TheProcessMayExitWithExecutorsAtWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto leaveThemRunning = [this] {
        Testing::NpuModel model = SmallNpuModel();
        // A run takes 50 ms and Compute waits 1 ms, so it times out with the run still in
        // progress.
        model.runDelayMs = 50;
        WriteModel(model.Bytes());
        mConfig.compute_async_ = true;
        for (const bool ended : {false, true, false}) {
            mComputer = AsrNnetComputerClient::AllocInst();
            if (mComputer->Init(mConfig) != kNnetSuccess || Compute({{3, 4}}, 1) != kNnetTimeout) {
                std::abort();
            }
            if (ended) {
                mComputer->UnInit();
            }
            mComputer.reset();
        }
        // std::exit does not destroy the fixture, so its directory has to be removed by hand.
        std::filesystem::remove_all(mDir.Path());
        std::exit(0);
    };
    EXPECT_EXIT(leaveThemRunning(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
