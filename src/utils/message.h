#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace DodazOreduz::Speech::Utils {

// Notified by a MsgHandleThread when it has handled the message that carries it.
struct MsgCompletion {
    std::mutex mMutex;
    std::condition_variable mCond;
    bool mDone = false;  // Guarded by mMutex.
};

// What threads send each other. The owner of a queue defines its ids and what the other fields mean.
struct Message {
    explicit Message(uint32_t id) : mId(id) {}
    Message(uint32_t id, int32_t arg1, int32_t arg2, std::string text)
        : mId(id), mArg1(arg1), mArg2(arg2), mText(std::move(text)) {}

    uint32_t mId;
    int32_t mArg1 = 0;
    int32_t mArg2 = 0;
    std::string mText;
    std::shared_ptr<void> mPayload1;
    std::shared_ptr<void> mPayload2;
    void* mUserData = nullptr;  // Borrowed.
    int32_t mUserValue = 0;
    std::shared_ptr<MsgCompletion> mCompletion;
};

}  // namespace DodazOreduz::Speech::Utils
