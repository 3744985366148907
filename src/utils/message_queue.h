#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "utils/message.h"

namespace DodazOreduz::Speech::Utils {

// A bounded first-in first-out queue for any number of sending and receiving threads.
// It has no closed state: a receiver is ended by a quit message of its owner's.
class MessageQueue {
public:
    explicit MessageQueue(uint32_t capacity) : mCapacity(capacity) {}

    // Never blocks. Refuses an empty pointer, and any message while the queue is full.
    bool SendMsg(std::shared_ptr<Message> message);

    // For a message that must not be lost, such as a result or quit: a full queue takes it too.
    bool ForceSendMsg(std::shared_ptr<Message> message);

    // Blocks until there is a message.
    std::shared_ptr<Message> ReceiveMsg();

private:
    bool Append(std::shared_ptr<Message> message, size_t limit);

    const uint32_t mCapacity;
    std::mutex mMutex;
    std::condition_variable mCond;
    std::deque<std::shared_ptr<Message>> mQueue;
};

}  // namespace DodazOreduz::Speech::Utils
