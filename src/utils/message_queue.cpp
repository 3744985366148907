#include "utils/message_queue.h"

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "MessageQueue";

}  // namespace

bool MessageQueue::SendMsg(std::shared_ptr<Message> message) {
    return Append(std::move(message), mCapacity);
}

bool MessageQueue::ForceSendMsg(std::shared_ptr<Message> message) {
    return Append(std::move(message), SIZE_MAX);
}

std::shared_ptr<Message> MessageQueue::ReceiveMsg() {
    std::unique_lock lock(mMutex);
    mCond.wait(lock, [this] { return !mQueue.empty(); });
    auto message = std::move(mQueue.front());
    mQueue.pop_front();
    return message;
}

bool MessageQueue::Append(std::shared_ptr<Message> message, size_t limit) {
    const std::lock_guard lock(mMutex);
    if (!message || mQueue.size() >= limit) {
        ASR_LOGW("send message failed, msg queue full(qsize %{public}d)", static_cast<int>(mQueue.size()));
        return false;
    }
    try {
        mQueue.push_back(std::move(message));
    } catch (const std::exception&) {
        ASR_LOGE("messagequeue push, length error");
        return false;
    }
    // Under the lock: the receiver of a quit message may destroy the queue as soon as it has it.
    mCond.notify_one();
    return true;
}

}  // namespace DodazOreduz::Speech::Utils
