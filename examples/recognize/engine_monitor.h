#pragma once

#include <json/value.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "dodaz_asr/asr_engine_listener.h"

// The listener. It prints each result as it arrives, and lets the thread that writes the audio wait for the engine.
// Every wait throws if the engine reports an error or falls silent.
class EngineMonitor : public DodazOreduz::Speech::Asr::AsrEngineListener {
public:
    // What the engine has told of the present run.
    struct Run {
        bool started = false;
        bool heardSpeech = false;
        bool ended = false;
        size_t blocksTaken = 0;  // It sends one level for each.
        Json::Value result;
    };

    void Notify(int event, int param1, int param2, const std::string& text) override;

    void WaitUntilInitialized();

    // Call it before each start. The results are printed with the name of the file.
    void BeginRun(const std::string& file);
    void WaitUntilStarted();
    // Also returns when the run ends.
    Run WaitUntilTaken(size_t blocks);
    Run Latest() { return WaitUntilTaken(0); }
    Run WaitUntilEnded() { return WaitUntilTaken(SIZE_MAX); }

private:
    void Print(const std::string& resultText);
    Run WaitUntil(const std::function<bool()>& condition);

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<bool()> mAwaited;

    bool mInitialized = false;
    std::string mFailure;
    std::string mFile;
    Run mRun;
};
