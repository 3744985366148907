#include "utils/msg_handle_thread.h"

#include <sys/prctl.h>

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "MsgHandleThread";

void Complete(MsgCompletion& completion) {
    const std::lock_guard lock(completion.mMutex);
    completion.mDone = true;
    completion.mCond.notify_all();
}

}  // namespace

bool MsgHandleThread::SendMsg(Message message) {
    auto queued = MakeSharedNoThrow<Message>(std::move(message));
    if (!queued) {
        ASR_LOGE("length error");
        return false;
    }
    return mMsgQueue.SendMsg(std::move(queued));
}

void MsgHandleThread::Run() {
    if (!mName.empty()) {
        prctl(PR_SET_NAME, mName.c_str());
    }
    for (bool quit = false; !quit;) {
        const auto message = mMsgQueue.ReceiveMsg();
        quit = HandleMsg(*message);
        if (message->mCompletion) {
            Complete(*message->mCompletion);
        }
    }
}

bool MsgHandleThread::HandleMsg(Message& message) {
    ASR_LOGI("run thread %{public}u process msg %{public}u", Gettid(), message.mId);
    SendbackMsg(message);
    return true;
}

void MsgHandleThread::SendbackMsg(Message message) {
    if (mSendbackThread != nullptr) {
        mSendbackThread->SendMsg(message);
    }
    if (mSendbackQueue) {
        mSendbackQueue->SendMsg(MakeSharedNoThrow<Message>(std::move(message)));
    }
}

}  // namespace DodazOreduz::Speech::Utils
