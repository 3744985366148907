// The long stream: planted wake words among other speech, noise and silence, fed as fast as the engine takes it.

#include <json/value.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "composite/mxc_decoder_composite.h"
#include "dodaz_asr/local_asr_engine.h"
#include "dodaz_asr/scene.h"
#include "engine/decoder_factory.h"
#include "engine/engine_core.h"
#include "frontend/silence_detector.h"
#include "process_probe.h"
#include "soak.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Soak {
namespace {

using namespace Speech::Asr;
using namespace Testing;

// A result or a sample clip counts as a wake word if its word equals this text exactly.
constexpr char kWakeWord[] = "小棠小棠";
constexpr size_t kBytesPerMs = 32;
// The engine takes audio, and sends a level, 40 ms at a time.
constexpr size_t kBlockBytes = 1280;
// 1280 / 32 = 40, so block counts and the engine's level events can be compared one to one.
constexpr size_t kBlockMs = kBlockBytes / kBytesPerMs;
// Limits each wait on the engine or on the composite's member; when it runs out, the wait throws,
// so a stalled engine ends the soak instead of hanging it.
constexpr std::chrono::seconds kPatience(120);

// Rounds down to whole blocks: 2000 ms gives 50, 400 ms gives 10 and 3000 ms gives 75.
constexpr size_t InBlocks(size_t ms) {
    return ms / kBlockMs;
}

// Keyword runs: how far the writer may be ahead of the engine, within its five-second queue, and how much of a run's
// end is heard again, as the network's look-ahead may have left it unsearched.
constexpr size_t kBlocksAhead = InBlocks(2000);
constexpr size_t kUnsearchedBlocks = InBlocks(400);
// The composite drops audio that it falls behind on, so the writer keeps close to it.
constexpr size_t kCompositeBlocksAhead = 9;
// A wake-up may come this long after its clip has ended.
constexpr size_t kLateWakeBlocks = InBlocks(3000);

constexpr int kWindows = 10;

// A "raw" result keeps its word in the first entry of an array, the others at the top level. The
// value is const, so a missing key reads as null and the word comes out empty.
std::string WordOf(const Json::Value& result) {
    return (result["result_type"] == "raw" ? result["result"][0] : result)["word"].asString();
}

// Rounds up to whole blocks with zero bytes: 1281 bytes become 2560, while 1280 stay as they are.
// StreamTape finds a block by its offset alone, so each piece must fill its last block.
std::string Padded(std::string pcm) {
    pcm.resize((pcm.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    return pcm;
}

// Counts the sample buffers that the composite's member takes, and lets the writer wait for it.
class TakenCounter : public SilenceDetector {
public:
    bool Detect(const Speech::Utils::SampleBuffer* buffer, float& level) override {
        {
            // The count rises before the detection is done, so it means taken, not finished. The
            // lock is released before detecting, so that a writer asking for the count is not held
            // up by it.
            const std::lock_guard lock(mMutex);
            ++mTaken;
        }
        mChanged.notify_all();
        return SilenceDetector::Detect(buffer, level);
    }

    size_t Taken() {
        const std::lock_guard lock(mMutex);
        return mTaken;
    }
    // Wakes nobody, as a count that falls cannot fulfil a wait.
    void Reset() {
        const std::lock_guard lock(mMutex);
        mTaken = 0;
    }
    // Returns at once if the count has been reached already. The count in the message is read
    // while the lock is still held.
    void WaitUntilTaken(size_t buffers) {
        std::unique_lock lock(mMutex);
        if (!mChanged.wait_for(lock, kPatience, [&] { return mTaken >= buffers; })) {
            throw std::runtime_error("the composite took " + std::to_string(mTaken) + " of " + std::to_string(buffers) +
                                     " buffers");
        }
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    size_t mTaken = 0;
};

class CountedComposite : public MxcDecoderComposite {
public:
    explicit CountedComposite(std::shared_ptr<TakenCounter> counter) : mCounter(std::move(counter)) {}
    // Drops the detector it is offered and installs the counter, which still detects silence
    // through its base class.
    void SetVoiceDetector(std::shared_ptr<VoiceDetector> /*detector*/) override {
        MxcDecoderComposite::SetVoiceDetector(mCounter);
    }

private:
    const std::shared_ptr<TakenCounter> mCounter;
};

// Swaps in the counting composite and leaves the other decoder types to the factory. The lambda
// holds its own reference to the counter, so the counter lives as long as these parts do.
EngineParts PartsWith(const std::shared_ptr<TakenCounter>& counter) {
    return {[counter](DecoderType type) -> std::shared_ptr<AsrDecoder> {
                return type == kDecoderMxcComposite ? std::make_shared<CountedComposite>(counter)
                                                    : DecoderFactory::CreateDecoder(type);
            },
            [](LexiconType type, const std::string& resPath, const std::string& package) {
                return std::make_shared<Lexicon>(type, resPath, package);
            }};
}

// In a keyword run the listener records the place within the run, and FeedKeywordRuns adds the
// run's first block. The composite has one run for the whole stream, so there the place needs no
// change.
struct Wake {
    size_t block;  // Of the stream, when the result came.
};

// What a run has told. Keeps no more than it must, as it lives for hours.
class StreamListener : public AsrEngineListener {
public:
    struct Run {
        bool started = false;
        bool ended = false;
        size_t levels = 0;
        std::optional<size_t> wakeAtLevel;  // For keyword runs.
    };

    // The stream's position at a result, for the composite, which sends no levels.
    void SetPosition(std::function<size_t()> position) { mPosition = std::move(position); }

    // Changes the state under the mutex, then wakes the waiting thread, which checks its condition
    // again whatever the event was.
    void Notify(int event, int param1, int param2, const std::string& text) override {
        {
            const std::lock_guard lock(mMutex);
            switch (event) {
                case kEventInitFinished:
                    mInitCode = param2;
                    break;
                case kEventStarted:
                    mRun.started = true;
                    break;
                case kEventLevel:
                    ++mRun.levels;
                    break;
                case kEventResult:
                    if (const Json::Value result = ParseJson(text);
                        result["result_type"] != "pre_wakeup" && WordOf(result) == kWakeWord) {
                        // A later wake-up in the same run overwrites this, while mWakes keeps each
                        // one.
                        mRun.wakeAtLevel = mRun.levels;
                        // mPosition is called with this mutex held and takes the counter's mutex
                        // inside it. The counter must therefore not call the listener while
                        // holding its own, or the two could deadlock.
                        mWakes.push_back({mPosition ? mPosition() : mRun.levels});
                    }
                    break;
                case kEventEnded:
                    mRun.ended = true;
                    break;
                case kEventError:
                    // A timeout is not a failure here. Any other error is kept in mFailure, which
                    // BeginRun does not clear, so each later wait throws as well.
                    if (param1 != kErrorTimeout) {
                        mFailure = "the engine reported error " + std::to_string(param1);
                    }
                    break;
                default:
                    break;
            }
        }
        mChanged.notify_all();
    }

    // The comma keeps Wait for its blocking and its exceptions and drops the Run it returns; after
    // that, mInitCode holds a value.
    int WaitForInit() {
        return Wait([this] { return mInitCode.has_value(); }), *mInitCode;
    }
    // Has to come before the engine is started: called later, it could wipe out the started event
    // and leave WaitUntilStarted waiting in vain. Wakes already collected stay until TakeWakes.
    void BeginRun() {
        const std::lock_guard lock(mMutex);
        mRun = {};
    }
    Run WaitUntilStarted() {
        return Wait([this] { return mRun.started; });
    }
    // Also returns when the run has ended, since the count may then not be reached. The caller has
    // to look at `ended` before relying on the levels.
    Run WaitUntilTaken(size_t levels) {
        return Wait([this, levels] { return mRun.ended || mRun.levels >= levels; });
    }
    // Zero levels are reached from the start, so this takes a snapshot without blocking, yet still
    // throws if the engine has failed.
    Run Latest() { return WaitUntilTaken(0); }
    // No count of levels gets to SIZE_MAX, so this returns when the run has ended, or throws.
    Run WaitUntilEnded() { return WaitUntilTaken(SIZE_MAX); }

    std::vector<Wake> TakeWakes() {
        const std::lock_guard lock(mMutex);
        return std::exchange(mWakes, {});
    }

private:
    template <typename Condition>
    Run Wait(Condition condition) {
        // The failure is part of the condition, so an error ends the wait at once instead of after
        // kPatience. The Run is copied under the lock, so its fields belong together.
        std::unique_lock lock(mMutex);
        if (!mChanged.wait_for(lock, kPatience, [&] { return !mFailure.empty() || condition(); })) {
            throw std::runtime_error("the engine does not answer");
        }
        if (!mFailure.empty()) {
            throw std::runtime_error(mFailure);
        }
        return mRun;
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<size_t()> mPosition;
    // Empty until the engine has answered, which keeps "no answer yet" apart from a code of zero.
    std::optional<int> mInitCode;
    std::string mFailure;
    Run mRun;
    std::vector<Wake> mWakes;
};

// The clip fills the blocks from firstBlock up to, but not including, endBlock. RunStream counts
// the wake-ups that it credits to the clip in `wakes`.
struct Planted {
    size_t firstBlock = 0;
    size_t endBlock = 0;
    std::string clip;
    int wakes = 0;
};

// The stream, made as it is read, from a seed. Every piece is followed by a pause, and a wake word also preceded by
// one, so that a keyword run ends between pieces.
class StreamTape {
public:
    StreamTape(uint32_t seed, size_t blocks, std::vector<std::string> wakeClips, std::vector<std::string> otherClips)
        : mRandom(seed), mBlocks(blocks), mWakeClips(std::move(wakeClips)), mOtherClips(std::move(otherClips)) {
        // Clips are read and padded once here, so that a piece made later is just a copy from
        // mPcm.
        for (const std::string& clip : mWakeClips) {
            mPcm[clip] = Padded(ClipPcm(clip));
        }
        for (const std::string& clip : mOtherClips) {
            mPcm[clip] = Padded(ClipPcm(clip));
        }
    }

    size_t Blocks() const { return mBlocks; }

    // Null past the end, or before what has been discarded.
    const unsigned char* At(size_t block) {
        // Makes whole pieces until the block is covered, so the bytes may run past mBlocks, though
        // such blocks are not handed out. The pointer returned holds until the next At or
        // DiscardBefore, which may move the bytes.
        while (block >= mFirstBlock + mBytes.size() / kBlockBytes && block < mBlocks) {
            AppendPiece();
        }
        if (block >= mBlocks || block < mFirstBlock) {
            return nullptr;
        }
        return reinterpret_cast<const unsigned char*>(mBytes.data()) + (block - mFirstBlock) * kBlockBytes;
    }

    void DiscardBefore(size_t block) {
        constexpr size_t kWorthErasing = 4096;
        // Erasing moves all that remains to the front, so it waits until more than 4096 blocks,
        // about 5 MB, can go at once. Until then, earlier blocks stay readable.
        if (block > mFirstBlock + kWorthErasing) {
            const size_t blocks = std::min(block - mFirstBlock, mBytes.size() / kBlockBytes);
            mBytes.erase(0, blocks * kBlockBytes);
            mFirstBlock += blocks;
        }
    }

    // Not const, because RunStream removes the plants that were not fed in full and counts wakes
    // in the others.
    std::vector<Planted>& Plants() { return mPlanted; }

private:
    void Append(const std::string& pcm) { mBytes += pcm; }
    size_t EndBlock() const { return mFirstBlock + mBytes.size() / kBlockBytes; }

    void AppendPiece() {
        constexpr int kPauseMs = 1500;
        // All choices draw on the one seeded generator, in a fixed order. An added or reordered
        // draw changes the whole stream that follows for the same seed.
        const int kind = std::uniform_int_distribution(0, 99)(mRandom);
        // Needs a list with at least one clip, as the upper bound is its size less one.
        const auto pick = [this](const std::vector<std::string>& clips) {
            return clips[std::uniform_int_distribution<size_t>(0, clips.size() - 1)(mRandom)];
        };
        const auto between = [this](int least, int most) {
            return std::uniform_int_distribution(least, most)(mRandom);
        };
        // Of 100 pieces, about 30 are wake words, 35 other clips, 15 noise and 20 silence.
        if (kind < 30) {
            const std::string clip = pick(mWakeClips);
            // 1000 ms are exactly 25 blocks, so this silence needs no padding and the clip starts
            // on a block boundary.
            Append(SilencePcm(1000));
            mPlanted.push_back({EndBlock(), 0, clip});
            Append(mPcm[clip]);
            mPlanted.back().endBlock = EndBlock();
        } else if (kind < 65) {
            Append(mPcm[pick(mOtherClips)]);
        } else if (kind < 80) {
            // Between 500 and 3000 ms in steps of 100. Not each step is a whole number of blocks:
            // 700 ms make 17.5, padded to 18.
            Append(Padded(NoisePcm(between(5, 30) * 100)));
        } else {
            Append(Padded(SilencePcm(between(5, 80) * 100)));
        }
        // 1500 ms make 37.5 blocks, padded to 38.
        Append(Padded(SilencePcm(kPauseMs)));
    }

    std::minstd_rand mRandom;
    const size_t mBlocks;
    const std::vector<std::string> mWakeClips;
    const std::vector<std::string> mOtherClips;
    std::map<std::string, std::string> mPcm;
    std::string mBytes;
    // The stream's number for the block at the front of mBytes; it rises as blocks are discarded.
    size_t mFirstBlock = 0;
    // In order of firstBlock, as pieces are appended one after another. The binary search in
    // RunStream depends on that.
    std::vector<Planted> mPlanted;
};

// The CPU time is a running total of the process, so it tells something as the difference of two
// samples; the memory counts stand for their moment.
struct Sample {
    size_t block = 0;  // Of the stream: each is a chunk of 40 ms.
    double cpuSeconds = 0;
    ProcessCounts counts;
};

// Feeds one engine: keyword runs, restarted whenever one ends, or the composite's one run.
class StreamFeeder {
public:
    explicit StreamFeeder(int scene) : mScene(scene), mEngine(PartsWith(mCounter)) {
        // The listener is in place before InitEngine, or the event that WaitForInit waits for
        // could be missed.
        mEngine.SetListener(mListener);
        if (scene == kSceneWakeupComposite) {
            mListener->SetPosition([this] { return mCounter->Taken(); });
        }
        if (scene == kSceneWakeupComposite) {
            mResources.EditJson("wakeup_config.json",
                                [](Json::Value& root) { root["AsrParams"]["Recognition"][1] = 0; });
        }
        Json::Value params = mResources.InitParams(scene);
        params["channel_cnt"] = 1;
        // Two answers are needed: the call's own result and the code of the later event. If the
        // call itself fails, no event is waited for.
        if (mEngine.InitEngine(params.toStyledString()) != kSuccess || mListener->WaitForInit() != kSuccess) {
            throw std::runtime_error("cannot initialise scene " + std::to_string(scene));
        }
    }
    // Shuts the engine down while the listener and the counter that it uses still exist.
    ~StreamFeeder() { mEngine.DestroyEngine(); }

    // Whether the clip wakes in a run of its own.
    bool WakesAlone(const std::string& clip) {
        std::string pcm = Padded(ClipPcm(clip)) + SilencePcm(1500);
        // Clears wakes left from an earlier run, so that the answer is about this clip.
        mListener->TakeWakes();
        if (mScene == kSceneWakeupComposite) {
            Start();
            PlayToComposite(pcm);
            mEngine.StopRecognize();
        } else {
            Start();
            // The clip goes in as one write, without the pacing of FeedKeywordRuns, so clip and
            // pause together have to fit the engine's queue.
            Write(reinterpret_cast<unsigned char*>(pcm.data()), pcm.size());
            MarkEnd();
            mListener->WaitUntilEnded();
        }
        return !mListener->TakeWakes().empty();
    }

    // Returns the wakes, and a sample of the cost at every tenth of the stream.
    std::vector<Wake> Feed(StreamTape& tape, std::vector<Sample>& samples) {
        // At least one block, as a window of zero would keep sampleUpTo looping forever. One hour
        // is 90000 blocks, which makes windows of 9000.
        const size_t window = std::max<size_t>(1, tape.Blocks() / kWindows);
        size_t nextSample = 0;
        const auto sampleUpTo = [&](size_t block) {
            // The first call takes a sample at once, since nextSample starts at zero. A jump over
            // several windows gives several samples at the same block.
            while (nextSample <= block) {
                samples.push_back({block, ProcessCpuSeconds(), CountProcess()});
                nextSample += window;
            }
        };
        mListener->TakeWakes();
        std::vector<Wake> wakes =
            mScene == kSceneWakeupComposite ? FeedComposite(tape, sampleUpTo) : FeedKeywordRuns(tape, sampleUpTo);
        // Closes the last window, after the engine has worked off the end of the stream.
        samples.push_back({tape.Blocks(), ProcessCpuSeconds(), CountProcess()});
        return wakes;
    }

private:
    template <typename SampleUpTo>
    std::vector<Wake> FeedKeywordRuns(StreamTape& tape, SampleUpTo& sampleUpTo) {
        std::vector<Wake> wakes;
        for (size_t first = 0; tape.At(first) != nullptr;) {
            Start();
            StreamListener::Run run;
            for (size_t written = 0; !run.ended;) {
                const unsigned char* block = tape.At(first + written);
                if (block == nullptr) {
                    // The stream is over but the run is not: the engine has to be told, and the
                    // levels are final once it reports the end.
                    MarkEnd();
                    run = mListener->WaitUntilEnded();
                    break;
                }
                Write(block, kBlockBytes);
                ++written;
                // With 50 blocks written and none taken, the writer waits until 25 are taken, then
                // goes on. It thus swings between 25 and 50 blocks ahead, and the subtraction
                // cannot go below zero.
                const bool farAhead = written >= run.levels + kBlocksAhead;
                run = farAhead ? mListener->WaitUntilTaken(written - kBlocksAhead / 2) : mListener->Latest();
                // Samples go by what the engine has taken, not by what was written, so that the
                // cost is set against audio it has worked on.
                sampleUpTo(first + run.levels);
            }
            // Without a level `first` would stay where it is, and the same run would start over
            // endlessly.
            if (run.levels == 0) {
                throw std::runtime_error("a run ended without taking any audio");
            }
            // The listener counts in levels of its run: a wake-up's place is where the run stood when it came.
            for (const Wake& wake : mListener->TakeWakes()) {
                wakes.push_back({first + wake.block});
            }
            // After a wake-up the next run starts where this one stood; otherwise up to 10 blocks
            // are heard again. A run of 200 levels advances by 190, one of 6 by 3. Halving keeps
            // the advance at one block or more, so the tail of the stream runs out too. Blocks
            // written but not taken are written again in the next run.
            const size_t rewind = run.wakeAtLevel ? 0 : std::min(kUnsearchedBlocks, run.levels / 2);
            first += run.levels - rewind;
            tape.DiscardBefore(first);
        }
        return wakes;
    }

    template <typename SampleUpTo>
    std::vector<Wake> FeedComposite(StreamTape& tape, SampleUpTo& sampleUpTo) {
        Start();
        for (size_t block = 0; const unsigned char* bytes = tape.At(block); ++block) {
            WriteToComposite(bytes);
            sampleUpTo(mCounter->Taken());
            // The subtraction is capped so that it stays at zero for the first blocks instead of
            // wrapping round.
            tape.DiscardBefore(block - std::min(block, kCompositeBlocksAhead));
        }
        // A second of silence pushes the last speech through the member before the run is stopped
        // and the wakes are collected.
        PlayToComposite(SilencePcm(1000));
        mEngine.StopRecognize();
        return mListener->TakeWakes();
    }

    // Never so far ahead of the member that it would drop any. It takes a block of each channel in each write; with
    // one channel, half a buffer.
    void WriteToComposite(const unsigned char* block) {
        // With 20 blocks written, this waits until 11 are taken, so at most 10 are outstanding
        // after the write. Up to 9 written it does not wait.
        mCounter->WaitUntilTaken(mWritten - std::min(mWritten, kCompositeBlocksAhead));
        Write(block, kBlockBytes / 2);
        Write(block + kBlockBytes / 2, kBlockBytes / 2);
        ++mWritten;
    }

    void PlayToComposite(const std::string& pcm) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(pcm.data());
        // A tail shorter than a block is left out. The 1500 ms after a clip lose half a block of
        // silence this way.
        for (size_t offset = 0; offset + kBlockBytes <= pcm.size(); offset += kBlockBytes) {
            WriteToComposite(bytes + offset);
        }
        // The member holds a buffer back until the next one comes; the pause at the end leaves it nothing to hear.
        mCounter->WaitUntilTaken(mWritten - std::min<size_t>(mWritten, 2));
    }

    // Listener, counter and mWritten are cleared before the engine starts, as later they could
    // lose events of the new run. No audio is written until the run has reported its start.
    void Start() {
        Json::Value params;
        params["scenario_type"] = mScene;
        mListener->BeginRun();
        mCounter->Reset();
        mWritten = 0;
        mEngine.StartRecognize(params.toStyledString());
        mListener->WaitUntilStarted();
    }

    // The cast fits the engine's signature. The tape's blocks may be written again in the next
    // run, so they have to come back unchanged.
    void Write(const unsigned char* bytes, size_t count) {
        mEngine.WriteAudio(const_cast<unsigned char*>(bytes), static_cast<int>(count), 0, static_cast<int>(count));
    }

    // An empty write marks the end of the audio; callers then wait for the run to end.
    void MarkEnd() {
        unsigned char none = 0;
        mEngine.WriteAudio(&none, 0, 0, 0);
    }

    const int mScene;
    const SampleResources mResources;
    // Declared before mEngine, because the constructor passes the counter to PartsWith while
    // initialising the engine, and members are set up in order of declaration.
    const std::shared_ptr<TakenCounter> mCounter = std::make_shared<TakenCounter>();
    const std::shared_ptr<StreamListener> mListener = std::make_shared<StreamListener>();
    LocalAsrEngine mEngine;
    size_t mWritten = 0;  // Blocks, in this run.
};

// The cost of the chunks between two samples.
struct Window {
    double cpuMsPerChunk = 0;
    size_t rssBytes = 0;
    size_t heapBytes = 0;
};

// 18 s of CPU over 9000 chunks come to 2 ms per chunk. The divisor is at least one, as two samples
// may share a block. Memory is the reading at the later sample, not a difference.
Window Between(const Sample& from, const Sample& to) {
    const double chunks = static_cast<double>(std::max<size_t>(1, to.block - from.block));
    return {(to.cpuSeconds - from.cpuSeconds) * 1000 / chunks, to.counts.rssBytes, to.counts.heapBytes};
}

std::string Fixed(double value, int digits) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

}  // namespace

// Returns 0 if the soak passed and 1 if it failed; a stalled or failing engine leaves by exception
// instead.
int RunStream(const StreamOptions& options) {
    std::vector<std::string> wakeClips;
    std::vector<std::string> otherClips;
    for (const Clip& clip : SampleClips()) {
        (clip.expected == kWakeWord ? wakeClips : otherClips).push_back(clip.file);
    }
    StreamFeeder feeder(options.scene);
    std::set<std::string> wokeAlone;
    // The yardstick for the long stream: a clip that does not wake in a run of its own is not
    // expected to wake there either.
    for (const std::string& clip : wakeClips) {
        if (feeder.WakesAlone(clip)) {
            wokeAlone.insert(clip);
        }
    }
    std::cout << "scene " << options.scene << ": " << wokeAlone.size() << " of " << wakeClips.size()
              << " wake-word clips wake alone\n";

    // Half an hour gives 45000 blocks; a fraction of a block is dropped.
    const auto blocks = static_cast<size_t>(options.hours * 3600 * 1000 / kBlockMs);
    StreamTape tape(options.seed, blocks, wakeClips, otherClips);
    std::vector<Sample> samples;
    const auto begun = std::chrono::steady_clock::now();
    const std::vector<Wake> wakes = feeder.Feed(tape, samples);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;

    std::vector<Planted>& planted = tape.Plants();
    // The tape is made in whole pieces, so its last clips may lie partly or wholly beyond the
    // audio that was fed.
    planted.erase(
        std::remove_if(planted.begin(), planted.end(), [&](const Planted& plant) { return plant.endBlock > blocks; }),
        planted.end());
    size_t stray = 0;
    for (const Wake& wake : wakes) {
        // The last clip that began before the wake-up, if the wake-up came soon enough after its end.
        auto after = std::upper_bound(planted.begin(), planted.end(), wake.block,
                                      [](size_t block, const Planted& plant) { return block < plant.firstBlock; });
        // A clip with firstBlock 100 and endBlock 130 accepts wakes from block 100 to 205; one at
        // 206 is stray, as is one before the first clip.
        if (after != planted.begin() && wake.block <= std::prev(after)->endBlock + kLateWakeBlocks) {
            ++std::prev(after)->wakes;
        } else {
            ++stray;
        }
    }
    size_t expected = 0;
    size_t found = 0;
    size_t twice = 0;
    std::vector<const Planted*> missed;
    for (const Planted& plant : planted) {
        // Counts clips, not extra wake-ups, and includes clips that did not wake alone.
        twice += plant.wakes > 1 ? 1 : 0;
        if (wokeAlone.count(plant.clip) != 0) {
            ++expected;
            if (plant.wakes > 0) {
                ++found;
            } else {
                missed.push_back(&plant);
            }
        }
    }

    const double audioHours = static_cast<double>(blocks) * kBlockMs / 3.6e6;
    std::cout << "audio: " << Fixed(audioHours, 2) << " h in " << Fixed(took.count() / 60, 1) << " min; planted "
              << planted.size() << ", wakes found " << found << " of " << expected << " expected, woken twice " << twice
              << ", stray wakes " << stray << "\n";
    for (const Planted* plant : missed) {
        std::cout << "missed: " << plant->clip << " at " << Fixed(plant->firstBlock * kBlockMs / 1000.0, 2) << " s\n";
    }

    // Missed clips and, if checked, growth fail the soak. Stray and double wakes are reported
    // without changing the verdict.
    bool failed = !missed.empty();
    // Four samples are the fewest that give an early and a late window that differ. The window
    // from samples[0] to samples[1] is left out of the comparison.
    if (samples.size() >= 4) {
        const Window early = Between(samples[1], samples[2]);
        const Window late = Between(samples[samples.size() - 2], samples.back());
        std::cout << "RSS early " << Mib(early.rssBytes) << ", late " << Mib(late.rssBytes);
        if (kMemoryIsComparable) {
            std::cout << "; heap early " << Mib(early.heapBytes) << ", late " << Mib(late.heapBytes);
        }
        std::cout << "; CPU per 40 ms chunk early " << Fixed(early.cpuMsPerChunk, 3) << " ms, late "
                  << Fixed(late.cpuMsPerChunk, 3) << " ms\n";
        if (options.checkGrowth) {
            // Far beyond what the mix of pieces in a window varies by, and far below what a leak of a few bytes per
            // chunk adds up to over hours.
            constexpr size_t kMemorySlack = 32 << 20;
            // An early cost of 2 ms per chunk allows up to 2.6 ms late.
            constexpr double kCostSlack = 1.3;
            // With 100 MiB early, more than 132 MiB late counts as growth, for RSS and heap alike.
            const bool memoryGrew = kMemoryIsComparable && (late.rssBytes > early.rssBytes + kMemorySlack ||
                                                            late.heapBytes > early.heapBytes + kMemorySlack);
            const bool costGrew = late.cpuMsPerChunk > early.cpuMsPerChunk * kCostSlack;
            if (memoryGrew || costGrew) {
                std::cout << "growth: " << (memoryGrew ? "memory " : "") << (costGrew ? "cost per chunk" : "") << "\n";
                failed = true;
            }
        }
    }
    std::cout << (failed ? "FAILED" : "passed") << "\n";
    return failed ? 1 : 0;
}

}  // namespace DodazOreduz::Soak
