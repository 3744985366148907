/*
 * Turns the engine's events into state that another thread can wait for. Notify changes the state
 * under the mutex, and WaitUntil sleeps until its condition holds, a failure is noted or its
 * patience ends. The state stays, so an event that comes before the wait is not lost. BeginRun
 * clears what belongs to a run and must therefore precede the start; a failure is never cleared,
 * and makes all later waits throw.
 */
#include "engine_monitor.h"

#include <json/reader.h>
#include <json/writer.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "dodaz_asr/error_code.h"

using namespace DodazOreduz::Speech::Asr;

namespace {

// No wait covers more than a few seconds of audio.
constexpr std::chrono::seconds kPatience(60);
constexpr int kPrintedDigits = 6;

std::string Failure(const std::string& what, int code) {
    return "the engine " + what + " (error " + std::to_string(code) + "); DODAZ_ASR_LOG=warning shows why";
}

}  // namespace

void EngineMonitor::Notify(int event, int param1, int param2, const std::string& text) {
    const std::lock_guard lock(mMutex);
    switch (event) {
        case kEventInitFinished:
            mInitialized = param2 == kSuccess;
            if (!mInitialized) {
                mFailure = Failure("cannot use this scene with these resources", param2);
            }
            break;
        case kEventStarted:
            mRun.started = true;
            break;
        case kEventSpeechStart:
            mRun.heardSpeech = true;
            break;
        case kEventLevel:
            ++mRun.blocksTaken;
            break;
        case kEventResult:
            Print(text);
            break;
        case kEventEnded:
            mRun.ended = true;
            break;
        case kEventError:
            // The time-out follows the result of a long run, and only tells that it was long.
            if (param1 != kErrorTimeout) {
                mFailure = Failure("cannot recognise", param1);
            }
            break;
        default:
            break;
    }
    // Empty while nobody waits. Testing the condition here spares the waiting thread a wake-up for
    // each event that does not yet satisfy it.
    if (mAwaited && mAwaited()) {
        mChanged.notify_one();
    }
}

void EngineMonitor::Print(const std::string& resultText) {
    std::istringstream(resultText) >> mRun.result;
    mRun.result["file"] = mFile;

    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    compact["emitUTF8"] = true;
    compact["precision"] = kPrintedDigits;
    // endl flushes, so a reader at the other end of a pipe gets each result at once.
    std::cout << Json::writeString(compact, mRun.result) << std::endl;
}

void EngineMonitor::BeginRun(const std::string& file) {
    const std::lock_guard lock(mMutex);
    mFile = file;
    mRun = {};
}

void EngineMonitor::WaitUntilInitialized() {
    WaitUntil([this] { return mInitialized; });
}

void EngineMonitor::WaitUntilStarted() {
    WaitUntil([this] { return mRun.started; });
}

EngineMonitor::Run EngineMonitor::WaitUntilTaken(size_t blocks) {
    // A count of 0 is met at once and gives a snapshot, while SIZE_MAX in effect leaves only the
    // end of the run.
    return WaitUntil([this, blocks] { return mRun.ended || mRun.blocksTaken >= blocks; });
}

EngineMonitor::Run EngineMonitor::WaitUntil(const std::function<bool()>& condition) {
    std::unique_lock lock(mMutex);
    // There is one such slot, so only one thread may wait at a time.
    mAwaited = [this, &condition] { return !mFailure.empty() || condition(); };
    const bool answered = mChanged.wait_for(lock, kPatience, mAwaited);
    // Cleared while the lock is held again: it refers to `condition`, which may not outlive this
    // call, and a later Notify would still call it.
    mAwaited = nullptr;
    if (!answered || !mFailure.empty()) {
        throw std::runtime_error(answered ? mFailure : "the engine does not answer");
    }
    return mRun;
}
