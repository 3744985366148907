// Many cycles of an engine's life in random order from several threads, with a watchdog for hangs and a count of what
// the process holds before and after.

#include <json/value.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "dodaz_asr/lexicon_info.h"
#include "dodaz_asr/local_asr_engine.h"
#include "dodaz_asr/scene.h"
#include "process_probe.h"
#include "soak.h"
#include "support/files.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Soak {
namespace {

using namespace Speech::Asr;
using namespace Testing;
using Clock = std::chrono::steady_clock;

// Each entry gets a slot and an engine of its own; 401 stands twice, so two engines of one scene
// run side by side.
constexpr std::array kScenes = {401, 401, 1, 405, 7};
constexpr std::array<const char*, 2> kPhrases = {"小棠小棠", "你好小明"};
// Threads that end as the engines go may take a moment to be gone from the process.
constexpr std::chrono::seconds kSettling(30);
// Well above what the allocator keeps back of freed memory and pages, well below what a lost engine would hold.
constexpr size_t kHeapSlack = 16 << 20;
constexpr size_t kResidentSlack = 32 << 20;

// The values index kStepNames and mSteps, so the names must keep this order. kCount is no step: it
// sizes the tables and bounds the random draw.
enum class Step { kStart, kStop, kCancel, kEnrol, kDestroy, kCount };
constexpr std::array<const char*, static_cast<size_t>(Step::kCount)> kStepNames = {"start", "stop", "cancel", "enrol",
                                                                                   "destroy"};

// Counts and forgets: an engine may send events for thousands of cycles.
class CountingListener : public AsrEngineListener {
public:
    void Notify(int event, int /*param1*/, int param2, const std::string& /*text*/) override {
        // Relaxed is enough, as the total orders no other data.
        mEvents.fetch_add(1, std::memory_order_relaxed);
        if (event == kEventInitFinished) {
            {
                // The code is set under the mutex that the waiter checks it under. Otherwise it
                // could change between that check and the sleep, and the notification would be
                // lost.
                const std::lock_guard lock(mMutex);
                mInitCode = param2;
            }
            mChanged.notify_all();
        }
    }
    // For the warm-up: waits for the engine's first initialisation.
    bool WaitForInit() {
        std::unique_lock lock(mMutex);
        // -1 stands for "no answer yet". A code other than 0, or 120 s without one, gives false.
        // The code is not reset, so this tells of the first initialisation only while no later one
        // has answered.
        return mChanged.wait_for(lock, std::chrono::seconds(120), [&] { return mInitCode >= 0; }) && mInitCode == 0;
    }
    uint64_t Events() const { return mEvents.load(); }

private:
    std::atomic<uint64_t> mEvents{0};
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mInitCode = -1;
};

// What belongs to one engine but outlives it: the folder and the listener stay when the engine
// object is replaced, so events go on being counted in one place.
struct Slot {
    int scene = 0;
    TempDir lexicon;
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
    // Calls share the engine; replacing the object needs it alone.
    std::shared_mutex objectLock;
    std::unique_ptr<LocalAsrEngine> engine;
};

// Each thread tells what it is doing, and since when.
struct Doing {
    // Work stores this after step and slot, so a watchdog that sees the time of a hanging call
    // also reads that call's step and slot.
    std::atomic<int64_t> sinceMs{0};  // 0 while idle.
    std::atomic<int> step{0};
    std::atomic<int> slot{0};
};

// A steady clock does not jump when the system time is set, which could otherwise look like a
// hang.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Runs random steps on shared engines and compares the process before and after. The workers share
// the slots, draw cycle numbers from mNext and publish their current call in mDoing, which the
// watchdog reads.
class Cycles {
public:
    explicit Cycles(const CycleOptions& options) : mOptions(options), mDoing(options.threads + 1) {
        const std::string pcm = ClipPcm("wake_1.wav");
        // At most 9600 bytes, so each start writes a short piece of the clip.
        mAudio = pcm.substr(0, std::min<size_t>(pcm.size(), 300 * 32));
        for (size_t i = 0; i < kScenes.size(); ++i) {
            mSlots[i].scene = kScenes[i];
        }
    }

    // The order matters: baseline, watchdog, engines, workers, teardown, and then the second
    // count, when the threads started here are joined and the engines are gone.
    int Run() {
        // Whatever the process sets up once, at its first engine, belongs to the baseline.
        WarmUp();
        const ProcessCounts before = Settled(CountProcess());
        std::cout << "before: " << before.threads << " threads, " << before.descriptors << " descriptors, RSS "
                  << Mib(before.rssBytes) << (kMemoryIsComparable ? ", heap " + Mib(before.heapBytes) : "") << "\n";

        std::thread watchdog([this] { Watch(); });
        // Nothing waits for the init event here, so the workers' first calls may come before it.
        for (Slot& slot : mSlots) {
            slot.engine = std::make_unique<LocalAsrEngine>();
            slot.engine->SetListener(slot.listener);
            slot.engine->InitEngine(InitParams(slot).toStyledString());
        }
        std::vector<std::thread> workers;
        for (int i = 0; i < mOptions.threads; ++i) {
            workers.emplace_back([this, i] { Work(i); });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        // The watchdog still runs here, so an engine destructor that hangs is caught too.
        TearDown(mDoing.back());
        {
            // Without the lock the flag could be set just before the watchdog sleeps, and the join
            // would have to wait out its second.
            const std::lock_guard lock(mWatchMutex);
            mDone = true;
        }
        mWatchChanged.notify_all();
        watchdog.join();

        const ProcessCounts after = Settled(before);
        uint64_t events = 0;
        for (const Slot& slot : mSlots) {
            events += slot.listener->Events();
        }
        // Each worker draws one number past the limit before it stops: 2000 cycles on 4 threads
        // leave mNext at 2004, and 2004 - 4 = 2000.
        std::cout << "cycles: " << mNext.load() - mOptions.threads << " on " << kScenes.size() << " engines from "
                  << mOptions.threads << " threads, " << events << " events\n";
        for (size_t step = 0; step < kStepNames.size(); ++step) {
            std::cout << "  " << kStepNames[step] << ": " << mSteps[step].load() << "\n";
        }
        std::cout << "after: " << after.threads << " threads, " << after.descriptors << " descriptors, RSS "
                  << Mib(after.rssBytes) << (kMemoryIsComparable ? ", heap " + Mib(after.heapBytes) : "") << "\n";

        // The checks do not return early, so one run tells of everything that grew.
        bool failed = false;
        if (after.threads > before.threads) {
            std::cout << "leak: " << after.threads - before.threads << " threads\n";
            failed = true;
        }
        if (after.descriptors > before.descriptors) {
            std::cout << "leak: " << after.descriptors - before.descriptors << " descriptors\n";
            failed = true;
        }
        // The slack is added to the old value, not taken from a difference, because the sizes are
        // unsigned and would wrap if the heap had shrunk. From 40 MiB, 56 MiB still passes.
        if (kMemoryIsComparable && after.heapBytes > before.heapBytes + kHeapSlack) {
            std::cout << "leak: the heap grew by " << Mib(after.heapBytes - before.heapBytes) << "\n";
            failed = true;
        }
        if (kMemoryIsComparable && after.rssBytes > before.rssBytes + kResidentSlack) {
            std::cout << "leak: resident memory grew by " << Mib(after.rssBytes - before.rssBytes) << "\n";
            failed = true;
        }
        std::cout << (failed ? "FAILED" : "passed") << "\n";
        return failed ? 1 : 0;
    }

private:
    // Each slot names its own folder for both paths, so the engines do not share one.
    Json::Value InitParams(const Slot& slot) const {
        Json::Value params = mResources.InitParams(slot.scene);
        params["lexicon_path"] = slot.lexicon.Path() + "/";
        params["data_path"] = slot.lexicon.Path() + "/";
        params["channel_cnt"] = 1;
        return params;
    }

    // Takes every slot through one enrolment, start and stop, with all engines alive together
    // until the teardown. The steps go straight to Do and are not in the printed step counts.
    void WarmUp() {
        for (Slot& slot : mSlots) {
            slot.engine = std::make_unique<LocalAsrEngine>();
            slot.engine->SetListener(slot.listener);
            slot.engine->InitEngine(InitParams(slot).toStyledString());
            if (!slot.listener->WaitForInit()) {
                // Thrown before Run starts the watchdog; unwinding past a thread that is not
                // joined would end the process through std::terminate.
                throw std::runtime_error("cannot initialise scene " + std::to_string(slot.scene));
            }
            std::minstd_rand random(mOptions.seed);
            Do(slot, Step::kEnrol, random);
            Do(slot, Step::kStart, random);
            Do(slot, Step::kStop, random);
        }
        TearDown(mDoing.back());
    }

    // Leaves every engine pointer null, so Do must not run again until new engines are made.
    void TearDown(Doing& doing) {
        doing.sinceMs = NowMs();
        doing.step = static_cast<int>(Step::kDestroy);
        for (Slot& slot : mSlots) {
            const std::unique_lock lock(slot.objectLock);
            slot.engine.reset();
        }
        doing.sinceMs = 0;
    }

    void Work(int thread) {
        // Gives each thread its own sequence: seed 1 yields 7919, 7920 and so on. The same seed
        // repeats each thread's draws, but not how the threads interleave.
        std::minstd_rand random(mOptions.seed * 7919 + static_cast<uint32_t>(thread));
        Doing& doing = mDoing[thread];
        // The counter hands each cycle number to one thread, so faster threads do more cycles.
        while (mNext.fetch_add(1) < mOptions.cycles) {
            const auto slot = std::uniform_int_distribution<size_t>(0, kScenes.size() - 1)(random);
            const auto step =
                static_cast<Step>(std::uniform_int_distribution(0, static_cast<int>(Step::kCount) - 1)(random));
            doing.slot = static_cast<int>(slot);
            doing.step = static_cast<int>(step);
            doing.sinceMs = NowMs();
            Do(mSlots[slot], step, random);
            doing.sinceMs = 0;
            mSteps[static_cast<size_t>(step)].fetch_add(1);
        }
    }

    // Needs an engine in the slot. Callers mark the call in their Doing, if it is to be watched.
    void Do(Slot& slot, Step step, std::minstd_rand& random) {
        // The coin is tossed for destroy steps only. The other half goes on to the switch, where
        // the same object is destroyed and initialised again.
        if (step == Step::kDestroy && random() % 2 == 0) {
            // Also the object: its destructor must end all that the engine still does.
            const std::unique_lock lock(slot.objectLock);
            // The new engine is built before the assignment destroys the old one, so both exist
            // for a moment, under the exclusive lock.
            slot.engine = std::make_unique<LocalAsrEngine>();
            slot.engine->SetListener(slot.listener);
            slot.engine->InitEngine(InitParams(slot).toStyledString());
            return;
        }
        // A shared lock lets several threads call one engine at the same time, including during
        // DestroyEngine; it only keeps the object itself from being replaced.
        const std::shared_lock lock(slot.objectLock);
        LocalAsrEngine& engine = *slot.engine;
        switch (step) {
            case Step::kStart: {
                Json::Value params;
                params["scenario_type"] = slot.scene;
                engine.StartRecognize(params.toStyledString());
                // WriteAudio takes a pointer to non-const bytes, so each call gets its own copy of
                // the audio that all threads share.
                std::string audio = mAudio;
                engine.WriteAudio(reinterpret_cast<unsigned char*>(audio.data()), static_cast<int>(audio.size()), 0,
                                  static_cast<int>(audio.size()));
                // Half of the starts add a write of no bytes; `none` just gives it a valid
                // pointer.
                if (random() % 2 == 0) {
                    unsigned char none = 0;
                    engine.WriteAudio(&none, 0, 0, 0);
                }
                break;
            }
            case Step::kStop:
                engine.StopRecognize();
                break;
            case Step::kCancel:
                engine.CancelRecognize();
                break;
            case Step::kEnrol: {
                LexiconInfo request;
                request.mEnroll = true;
                request.mEnrollWords = {kPhrases[random() % kPhrases.size()]};
                request.mScene = slot.scene;
                request.mLexiconPath = slot.lexicon.Path() + "/";
                request.mResPath = mResources / "condict/";
                request.cmdFileName = "instructions.txt";
                request.modelPath = mResources.ModelPath();
                request.unencryptedCmd = request.unencryptedTree = true;
                engine.UpdateLexiconSync(request);
                break;
            }
            case Step::kDestroy:
                engine.DestroyEngine();
                engine.InitEngine(InitParams(slot).toStyledString());
                break;
            case Step::kCount:
                break;
        }
    }

    // A call that takes longer than the deadline is a hang: it is told, and the process ends at once.
    void Watch() {
        // The wait releases the mutex, so Run can set mDone. It serves as a one-second tick and
        // ends at once when notified of the end.
        std::unique_lock lock(mWatchMutex);
        while (!mWatchChanged.wait_for(lock, std::chrono::seconds(1), [this] { return mDone; })) {
            const int64_t now = NowMs();
            for (size_t i = 0; i < mDoing.size(); ++i) {
                // Loaded once, so that a call ending meanwhile cannot put a 0 into the
                // subtraction.
                const int64_t since = mDoing[i].sinceMs.load();
                if (since != 0 && now - since > int64_t{mOptions.deadlineSeconds} * 1000) {
                    std::printf("hang: thread %zu has been in %s on engine %d for %lld s\n", i,
                                kStepNames[mDoing[i].step.load()], mDoing[i].slot.load(),
                                static_cast<long long>((now - since) / 1000));
                    std::fflush(stdout);
                    // _Exit runs no destructors or exit handlers, which could block on the hung
                    // call. It need not flush stdio either, hence the fflush before it.
                    std::_Exit(3);
                }
            }
        }
    }

    // Waits until the process holds no more threads and descriptors than `baseline`, or the time is up.
    static ProcessCounts Settled(const ProcessCounts& baseline) {
        // Memory is not waited for, since the allocator may keep it. When time runs out the last
        // counts are returned, and Run reports the excess as a leak.
        const auto deadline = Clock::now() + kSettling;
        ProcessCounts counts = CountProcess();
        while ((counts.threads > baseline.threads || counts.descriptors > baseline.descriptors) &&
               Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            counts = CountProcess();
        }
        return counts;
    }

    const CycleOptions mOptions;
    const SampleResources mResources;
    std::string mAudio;
    std::array<Slot, kScenes.size()> mSlots;
    // Sized once in the constructor: atomics cannot be moved, so the vector cannot grow later.
    std::vector<Doing> mDoing;  // One for each worker, and the last for the main thread.
    std::atomic<int> mNext{0};
    std::array<std::atomic<int>, kStepNames.size()> mSteps{};
    std::mutex mWatchMutex;
    std::condition_variable mWatchChanged;
    bool mDone = false;
};

}  // namespace

int RunCycles(const CycleOptions& options) {
    return Cycles(options).Run();
}

}  // namespace DodazOreduz::Soak
