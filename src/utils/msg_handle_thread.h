#pragma once

#include <memory>
#include <string>

#include "utils/base_thread.h"
#include "utils/message_queue.h"

namespace DodazOreduz::Speech::Utils {

// A named thread that hands the messages of its own queue to HandleMsg until that returns true.
class MsgHandleThread : public BaseThread {
public:
    static constexpr uint32_t kQueueCapacity = 100;

    explicit MsgHandleThread(std::string name) : mName(std::move(name)) {}

    // From any thread. False if the queue is full.
    bool SendMsg(Message message);

protected:
    // Touches no member once HandleMsg has returned true, so the handler may give up the object's last owner.
    void Run() override;

    // Returns true to end the thread. This one sends the message back and ends it.
    virtual bool HandleMsg(Message& message);

    // Copies the message to mSendbackThread and mSendbackQueue, where they are set.
    virtual void SendbackMsg(Message message);

    std::shared_ptr<MessageQueue> mSendbackQueue;
    MessageQueue mMsgQueue{kQueueCapacity};
    MsgHandleThread* mSendbackThread = nullptr;
    std::string mName;
};

}  // namespace DodazOreduz::Speech::Utils
