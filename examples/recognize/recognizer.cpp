#include "recognizer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace DodazOreduz::Speech::Asr;

namespace {

constexpr size_t InBlocks(size_t ms) {
    return ms / AudioTape::kBlockMs;
}

// The smallest queue that an engine has, and how much of it is used while the engine reports its progress.
constexpr size_t kQueueBlocks = InBlocks(5000);
constexpr size_t kBlocksAhead = InBlocks(2000);

// The network looks ahead, so this much of what a run has taken may not have been searched. No phrase fits into it.
constexpr size_t kUnsearchedBlocks = InBlocks(400);
// What is heard again when a run may have ended in the middle of a phrase.
constexpr size_t kPhraseBlocks = InBlocks(3000);

constexpr char kModel[] = "/mdl/nnet2/acoustic.mdl";

constexpr size_t kFrameMs = 10;
constexpr int kLongestWaitMs = 10000;

bool HasWord(const Json::Value& result) {
    return result["result_type"] == "wakeup" || result["result_type"] == "raw";
}

// Where to go on after a run over the blocks from `first` to `stop`, if any follow. It always makes headway.
std::optional<size_t> GoBack(AudioTape& tape, size_t first, size_t stop, size_t overlap) {
    if (tape.At(stop) == nullptr) {
        return std::nullopt;
    }
    return stop - std::min(overlap, (stop - first) / 2);
}

}  // namespace

Recognizer::Recognizer(const std::string& resources, int scene, const std::optional<std::string>& phrase)
    : mScene(scene), mEngine(CreateAsrEngine(), &DestroyAsrEngine) {
    if (!mEngine) {
        throw std::runtime_error("cannot create an engine");
    }
    Json::Value params;
    params["scenario_type"] = scene;
    params["res_path"] = resources;
    params["lexicon_path"] = phrase ? mLexicon.emplace().Path() : resources;
    params["data_path"] = resources;
    params["acousticsModel"] = resources + kModel;
    params["channel_cnt"] = 1;
    mEngine->SetListener(mMonitor);
    if (mEngine->InitEngine(params.toStyledString()) != kSuccess) {
        throw std::runtime_error("cannot initialise the engine");
    }
    mMonitor->WaitUntilInitialized();
    if (phrase) {
        Enroll(resources, *phrase);
    }

    if (scene == kSceneEnrollment) {
        // RunOneQueue cannot tell where a run has ended, so no pause may end one.
        Json::Value waits;
        waits["vad_front_wait_ms"] = kLongestWaitMs;
        waits["vad_end_wait_ms"] = kLongestWaitMs;
        mEngine->SetParameter(waits.toStyledString());
    }
}

void Recognizer::Enroll(const std::string& resources, const std::string& phrase) {
    LexiconInfo request;
    request.mEnroll = true;
    request.mEnrollWords = {phrase};
    request.mScene = mScene;
    request.mUpdateIndex = 8;  // Scenes above 407 need one; this one names the graph set that they start with.
    request.mLexiconPath = mLexicon->Path();
    request.mResPath = resources + "/condict/";
    request.cmdFileName = "instructions.txt";
    request.modelPath = resources + kModel;
    request.unencryptedCmd = true;
    request.unencryptedTree = true;
    if (!mEngine->UpdateLexiconSync(request)) {
        throw std::runtime_error("cannot enrol \"" + phrase + "\"; are its words in the dictionaries?");
    }
}

void Recognizer::Recognize(const std::string& file) {
    AudioTape tape(file);
    if (IsMultiChannelScene(mScene)) {
        Start(file);
        RunByClock(tape);
        return;
    }
    for (std::optional<size_t> next = 0; next;) {
        tape.DiscardBefore(*next);
        tape.At(*next);  // A run would give up on a pipe that is slow to begin.
        Start(file);
        next = mScene == kSceneEnrollment ? RunOneQueue(tape, *next) : RunByLevels(tape, *next);
    }
}

// The engine sends a level for every block that it takes, which tells both how full its queue is and where a run ended.
std::optional<size_t> Recognizer::RunByLevels(AudioTape& tape, size_t first) {
    EngineMonitor::Run run;
    for (size_t written = 0; !run.ended;) {
        AudioTape::Block* block = tape.At(first + written);
        if (block == nullptr) {
            MarkEnd();
            run = mMonitor->WaitUntilEnded();
            break;
        }
        Write(block->data(), block->size());
        ++written;
        const bool farAhead = written >= run.blocksTaken + kBlocksAhead;
        run = farAhead ? mMonitor->WaitUntilTaken(written - kBlocksAhead / 2) : mMonitor->Latest();
        tape.DiscardBefore(first + run.blocksTaken - std::min(run.blocksTaken, kPhraseBlocks));
    }

    if (run.blocksTaken == 0 && tape.At(first) != nullptr) {
        throw std::runtime_error("the engine ends its runs without taking any audio");
    }
    // Without a word, a keyword run ends only in a pause, but a command run also when its time is up.
    const bool maybeCut = run.heardSpeech && !HasWord(run.result) && !IsKeywordScene(mScene);
    return GoBack(tape, first, first + run.blocksTaken, maybeCut ? kPhraseBlocks : kUnsearchedBlocks);
}

// Enrolment sends no levels. A run gets no more than the queue holds, and ends with that or with a word.
std::optional<size_t> Recognizer::RunOneQueue(AudioTape& tape, size_t first) {
    size_t stop = first;
    while (AudioTape::Block* block = tape.At(stop)) {
        Write(block->data(), block->size());
        if (++stop == first + kQueueBlocks || mMonitor->Latest().ended) {
            break;
        }
    }
    MarkEnd();
    const Json::Value result = mMonitor->WaitUntilEnded().result;

    if (HasWord(result)) {
        // Frames count from the first that was decoded: if the configuration skips silence, the word may come again.
        // The end frame is that of all the speech that was searched, so the next word may have begun before it.
        const size_t searched = InBlocks(result["word_extra_info"]["word_end_frame"].asUInt() * kFrameMs) + 1;
        return GoBack(tape, first, std::min(first + searched, stop), kUnsearchedBlocks);
    }
    return GoBack(tape, first, stop, kPhraseBlocks);
}

// The multi-channel composite tells nothing of its progress, drops audio that comes faster than it is decoded, and
// never ends a run. It gets 20 ms at a time as from a microphone, and then a second of silence to decide in.
void Recognizer::RunByClock(AudioTape& tape) {
    constexpr size_t kHalfBlock = AudioTape::kBlockBytes / 2;
    auto play = [this, due = std::chrono::steady_clock::now()](AudioTape::Block block) mutable {
        block.resize(AudioTape::kBlockBytes);
        Write(block.data(), kHalfBlock);
        Write(block.data() + kHalfBlock, kHalfBlock);
        due = std::max(due + std::chrono::milliseconds(AudioTape::kBlockMs), std::chrono::steady_clock::now());
        std::this_thread::sleep_until(due);
    };
    for (size_t index = 0; tape.At(index) != nullptr; tape.DiscardBefore(++index)) {
        play(*tape.At(index));
    }
    for (size_t count = 0; count < InBlocks(1000); ++count) {
        play({});
    }
    mEngine->StopRecognize();
}

void Recognizer::Start(const std::string& file) {
    Json::Value params;
    params["scenario_type"] = mScene;
    mMonitor->BeginRun(file);
    mEngine->StartRecognize(params.toStyledString());
    mMonitor->WaitUntilStarted();
}

void Recognizer::Write(unsigned char* bytes, size_t count) {
    mEngine->WriteAudio(bytes, static_cast<int>(count), 0, static_cast<int>(count));
}

void Recognizer::MarkEnd() {
    unsigned char none = 0;
    Write(&none, 0);
}
