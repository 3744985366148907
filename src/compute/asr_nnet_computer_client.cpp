/*
 * Hands out NPU computers from one global pool and takes them back by id, which is the index of
 * their slot. AllocInst fills a slot; the listener's ReleaseInst empties it and joins the computer
 * that was released before. Joins take place without the mutex, since the thread being joined may
 * itself need it in Release.
 */
#include "compute/asr_nnet_computer_client.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Computer = std::shared_ptr<Utils::NpuNnetComputer>;

constexpr char kLogTag[] = "AsrNnetComputerClient";
constexpr char kComputerLogTag[] = "NpuNnetComputer";

void Join(const Computer& computer) {
    if (computer) {
        computer->Join();
    }
}

class ComputerPool {
public:
    ~ComputerPool();

    Computer Alloc(std::shared_ptr<Utils::NpuNetComputerListener> listener);
    void Release(uint32_t id);

private:
    using Slots = std::array<Computer, AsrNnetComputerClient::kMaxComputers>;

    // The first free slot of those in use, or the one after them.
    size_t FindAvailableId() const;

    std::mutex mMutex;
    Slots mSlots;
    size_t mSize = 0;

    // An executor gives its id back as the last act of its thread, which cannot join itself. It waits here, with its
    // model unloaded, for the next one to do so; thus no thread outlives the library's code.
    Computer mLastReleased;
};

ComputerPool::~ComputerPool() {
    std::unique_lock lock(mMutex);
    // The copies keep the computers alive while their threads empty the slots through Release.
    // Joining with the mutex held would deadlock, as Release waits for it.
    const Slots live = mSlots;
    lock.unlock();
    for (const Computer& computer : live) {
        if (computer) {
            computer->UnInit();
            computer->Join();
        }
    }
    lock.lock();
    // Taken after the loop, because an executor that has just ended may have left itself here.
    const Computer last = std::move(mLastReleased);
    lock.unlock();
    Join(last);
}

// With slots 0 and 2 taken and mSize 3, the id is 1. With no gap it is mSize, which Alloc compares
// with the capacity.
size_t ComputerPool::FindAvailableId() const {
    const size_t id = std::find(mSlots.begin(), mSlots.begin() + mSize, nullptr) - mSlots.begin();
    if (id < mSize) {
        ASR_LOG(kZemtaInfo, kComputerLogTag, "the %{public}d npu inst is available", static_cast<int>(id));
    }
    return id;
}

Computer ComputerPool::Alloc(std::shared_ptr<Utils::NpuNetComputerListener> listener) {
    const std::lock_guard lock(mMutex);
    const size_t id = FindAvailableId();
    if (id == mSlots.size()) {
        ASR_LOG(kZemtaWarning, kComputerLogTag, "computer size exceed max size");
        return nullptr;
    }
    mSlots[id] = MakeSharedNoThrow<Utils::NpuNnetComputer>(static_cast<uint32_t>(id), std::move(listener));
    // On failure the slot stays null and mSize does not grow, so the id remains free.
    if (!mSlots[id]) {
        ASR_LOG(kZemtaError, kComputerLogTag, "NpuNnetComputer allocate memory failed");
    } else if (id == mSize) {
        ++mSize;
        ASR_LOG(kZemtaInfo, kComputerLogTag, "g_npuComputers size %{public}zu change", mSize);
    }
    return mSlots[id];
}

void ComputerPool::Release(uint32_t id) {
    Computer dropped;
    {
        const std::lock_guard lock(mMutex);
        if (id >= mSize) {
            ASR_LOGW("npuInstanceId [%{public}u] is bigger than size [%{public}zu]", id, mSize);
            return;
        }
        ASR_LOGI("release the %{public}u asr npu", id);
        dropped = std::move(mSlots[id]);
        // If A is released and then B, A waits in mLastReleased until B's call swaps it out and
        // joins it below, after the mutex is free. A computer that is not started skips the
        // exchange.
        if (dropped && dropped->IsStarted()) {
            std::swap(dropped, mLastReleased);
        }
    }
    Join(dropped);
}

ComputerPool g_npuComputers;

}  // namespace

std::shared_ptr<Utils::NpuNnetComputer> AsrNnetComputerClient::AllocInst() {
    auto listener = MakeSharedNoThrow<AsrNnetComputeListener>();
    if (!listener) {
        ASR_LOGI("computerListener is nullptr");
        return nullptr;
    }
    return g_npuComputers.Alloc(std::move(listener));
}

void AsrNnetComputeListener::ReleaseInst(uint32_t id) {
    g_npuComputers.Release(id);
}

}  // namespace DodazOreduz::Speech::Asr
