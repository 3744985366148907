#include "engine/recognition_slot.h"

#include <atomic>
#include <utility>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "LocalAsrEngine";

// It has no destructor, so an engine in a host's static object can still leave at exit.
std::atomic<unsigned long> gTaken = 0;

}  // namespace

bool RecognitionSlot::Acquire() {
    unsigned long taken = gTaken;
    while (!mHeld) {
        if (taken >= kCount) {
            ASR_LOGE("instance num %{public}lu is full", taken);
            return false;
        }
        mHeld = gTaken.compare_exchange_weak(taken, taken + 1);
    }
    return true;
}

void RecognitionSlot::Release() {
    if (std::exchange(mHeld, false)) {
        --gTaken;
    }
}

}  // namespace DodazOreduz::Speech::Asr
