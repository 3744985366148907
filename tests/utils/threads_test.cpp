/*
 * Exercises the queues, the handler thread and the helpers for memory, semaphores and the choice
 * of cores. Queues are filled on one thread to see them refuse, and shared between threads to see
 * that nothing is lost or reordered. What the handler thread records is read after it has been
 * joined, so the recorder needs no lock.
 */
#include <gmock/gmock.h>
#include <sys/prctl.h>

#include <thread>

#include "support/log_capture.h"
#include "utils/make_shared.h"
#include "utils/msg_handle_thread.h"
#include "utils/producer_consumer_queue.h"
#include "utils/sample_buffer.h"
#include "utils/sched_utils.h"
#include "utils/sem_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using testing::ElementsAre;

TEST(MessageQueue, FullQueueRefusesAllButForcedMessages) {
    const Testing::LogCapture log;
    MessageQueue queue(2);
    EXPECT_FALSE(queue.SendMsg(nullptr));
    EXPECT_TRUE(queue.SendMsg(std::make_shared<Message>(1)));
    EXPECT_TRUE(queue.SendMsg(std::make_shared<Message>(2)));
    EXPECT_FALSE(queue.SendMsg(std::make_shared<Message>(3)));
    EXPECT_TRUE(log.Contains("msg queue full(qsize 2)"));
    EXPECT_TRUE(queue.ForceSendMsg(std::make_shared<Message>(4)));
    for (const uint32_t id : {1, 2, 4}) {
        EXPECT_EQ(queue.ReceiveMsg()->mId, id);
    }
}

TEST(MessageQueue, SendersAndAReceiverShareASmallQueue) {
    constexpr uint32_t kSenders = 3;
    constexpr int32_t kPerSender = 500;
    const Testing::LogCapture log;  // of the refusals while the queue is full
    MessageQueue queue(16);
    std::vector<std::thread> senders;
    for (uint32_t sender = 0; sender < kSenders; ++sender) {
        senders.emplace_back([&queue, sender] {
            for (int32_t i = 0; i < kPerSender; ++i) {
                // The id tells the sender and the first argument counts its messages, so the
                // receiver can check the order of each sender while they interleave.
                const auto message = std::make_shared<Message>(sender, i, 0, "");
                // A refused message is tried again until the receiver makes room; otherwise the
                // number that the receiver waits for would never be reached.
                while (!queue.SendMsg(message)) {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int32_t> next(kSenders, 0);
    for (int32_t received = 0; received < static_cast<int32_t>(kSenders) * kPerSender; ++received) {
        const auto message = queue.ReceiveMsg();
        ASSERT_LT(message->mId, kSenders);
        EXPECT_EQ(message->mArg1, next[message->mId]++);
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_THAT(next, testing::Each(kPerSender));
}

class Recorder : public MsgHandleThread {
public:
    // Ids from 0 to this one fill the queue exactly, so a further message is refused before the
    // thread starts.
    static constexpr uint32_t kQuit = MsgHandleThread::kQueueCapacity - 1;

    explicit Recorder(std::shared_ptr<MessageQueue> replies) : MsgHandleThread("a rather long thread name") {
        mSendbackQueue = std::move(replies);
    }

    std::vector<uint32_t> ids;
    // Linux thread names have 15 characters and a closing zero, so the long name arrives cut.
    char name[16] = {};

private:
    bool HandleMsg(Message& message) override {
        ids.push_back(message.mId);
        prctl(PR_GET_NAME, name);
        // For the other messages this is false, which keeps the loop going, and they do not reach
        // the base handler.
        return message.mId == kQuit && MsgHandleThread::HandleMsg(message);
    }
};

TEST(MsgHandleThread, HandlesInOrderUntilTheHandlerQuits) {
    const auto replies = std::make_shared<MessageQueue>(1);
    const auto completion = std::make_shared<MsgCompletion>();
    Recorder thread(replies);
    for (uint32_t id = 0; id <= Recorder::kQuit; ++id) {
        Message message(id, 0, 0, "text");
        message.mCompletion = id == Recorder::kQuit ? completion : nullptr;
        ASSERT_TRUE(thread.SendMsg(message));
    }
    EXPECT_FALSE(thread.SendMsg(Message(0)));

    thread.Start();
    // The reply to the quit message is the first in the queue, so the earlier messages sent none.
    EXPECT_EQ(replies->ReceiveMsg()->mId, Recorder::kQuit);
    thread.Join();
    EXPECT_TRUE(completion->mDone);
    EXPECT_EQ(thread.ids.size(), MsgHandleThread::kQueueCapacity);
    EXPECT_TRUE(std::is_sorted(thread.ids.begin(), thread.ids.end()));
    EXPECT_STREQ(thread.name, "a rather long t");
}

TEST(ProducerConsumerQueue, CarriesItemsBetweenThreadsInOrder) {
    ProducerConsumerQueue<int> ring;
    EXPECT_FALSE(ring.Init(0));
    ASSERT_TRUE(ring.Init(3));
    int item = -1;
    EXPECT_FALSE(ring.Pop(item));
    EXPECT_TRUE(ring.Push(0) && ring.Push(1) && ring.Push(2));
    EXPECT_FALSE(ring.Push(3));

    constexpr int kCount = 2000;
    std::thread producer([&] {
        // 0 to 2 are already in the ring, so the numbers run on without a gap for the reader.
        for (int next = 3; next < kCount; ++next) {
            while (!ring.Push(next)) {
                std::this_thread::yield();
            }
        }
    });
    for (int expected = 0; expected < kCount; ++expected) {
        while (!ring.Pop(item)) {
            std::this_thread::yield();
        }
        EXPECT_EQ(item, expected);
    }
    producer.join();
}

TEST(SampleBuffer, PoolNeedsTwoBuffers) {
    uint32_t count = 1;
    // The count is also an output: a refusal sets it to 0.
    EXPECT_FALSE(AllocateSampleBufs(6, count));
    EXPECT_EQ(count, 0U);
    count = 2;
    const auto pool = AllocateSampleBufs(6, count);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool.get()[1].RemainSize(), 6U);
    ReleaseSampleBufs(pool, count);
    // Release drops the data of the buffers, while the array itself lives on through pool.
    EXPECT_FALSE(pool.get()[1].data);
}

TEST(MakeShared, OnlyAllocationFailuresBecomeEmptyPointers) {
    struct Throws {
        // The constructor throws whatever it is given, which places the chosen exception inside
        // the creation of the object.
        explicit Throws(const std::exception_ptr& error) { std::rethrow_exception(error); }
    };
    EXPECT_FALSE(MakeSharedNoThrow<Throws>(std::make_exception_ptr(std::bad_alloc())));
    EXPECT_FALSE(MakeSharedNoThrow<Throws>(std::make_exception_ptr(std::length_error(""))));
    EXPECT_THROW(MakeSharedNoThrow<Throws>(std::make_exception_ptr(std::range_error(""))), std::range_error);
    for (const int count : {-1, 0, kMaxArrayElements + 1}) {
        EXPECT_FALSE(MakeSharedArrayNoThrow<char>(count)) << count;
    }
}

TEST(SemUtil, TakesAPostOrTimesOut) {
    sem_t semaphore;
    sem_init(&semaphore, 0, 0);
    EXPECT_EQ(SemUtil::SemTimedWaitMs(semaphore, 1), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    std::thread poster([&] { sem_post(&semaphore); });
    // sem_timedwait fails with EINVAL if the nanoseconds reach a whole second. The post may come
    // before or after the wait begins, since the semaphore keeps it.
    EXPECT_EQ(SemUtil::SemTimedWaitMs(semaphore, 59'999), 0);  // The milliseconds carry into the seconds.
    poster.join();
    sem_destroy(&semaphore);
}

TEST(SchedUtils, EveryCoreAboveTheSmallestCapacityIsFast) {
    const auto select = [](CpusType type, const std::vector<uint32_t>& capacities) {
        const cpu_set_t set = SelectCpus(type, capacities);
        std::vector<int> cpus;
        // Looks at the whole set, so a bit beyond the listed capacities would show up too.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                cpus.push_back(cpu);
            }
        }
        return cpus;
    };
    EXPECT_THAT(select(CpusType::kSlow, {700, 300, 1024, 300}), ElementsAre(1, 3));
    // The smallest capacity is 300, so 700 counts as fast next to 1024; where all are equal, as
    // below, no core does.
    EXPECT_THAT(select(CpusType::kFast, {700, 300, 1024, 300}), ElementsAre(0, 2));
    EXPECT_THAT(select(CpusType::kFast, {1024, 1024}), ElementsAre());
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
