#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace DodazOreduz::Speech::Asr {

// Limits how often the multi-channel composite reports: after a report, its side is blocked for a number of the host's
// writes. Any thread may call.
class ReportHolds {
public:
    enum Side { kTdnnSide, kE2ESide };

    // A hold of 0 writes never ends.
    void SetLength(uint32_t writes) {
        const std::lock_guard lock(mMutex);
        mLength = writes;
    }

    // False if the side is still blocked.
    bool TryBegin(Side side) {
        const std::lock_guard lock(mMutex);
        if (mWritesSince[side]) {
            return false;
        }
        mWritesSince[side] = 0;
        return true;
    }

    void CountWrite() {
        const std::lock_guard lock(mMutex);
        for (std::optional<uint32_t>& writes : mWritesSince) {
            if (writes && mLength != 0 && ++*writes >= mLength) {
                writes.reset();
            }
        }
    }

private:
    std::mutex mMutex;
    uint32_t mLength = 100;
    std::array<std::optional<uint32_t>, 2> mWritesSince;  // Empty for a side that is free.
};

}  // namespace DodazOreduz::Speech::Asr
