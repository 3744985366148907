// Damaged copies of the sample's model and wake-up graph, through the engine class: each start gives an error event
// or a normal run, never a signal, a hang or a huge allocation.

#include <gmock/gmock.h>

#include <filesystem>
#include <random>

#include "dodaz_asr/local_asr_engine.h"
#include "support/event_recorder.h"
#include "support/peak_memory.h"
#include "support/sample_resources.h"

namespace DodazOreduz::Speech::Asr {
namespace {

// Starts one engine again and again on copies of the model and the wake-up graph, one of the two
// damaged each time, and counts how the starts end. A start that succeeds is fed a clip and then
// an empty write, which ends the audio, so that the run can finish by itself. All copies of a
// shard share the engine and the recorder, so the events of one copy must be taken before the next
// begins. At the end the originals go back, and the same engine must still hear the wake word.
constexpr int kCopies = 200;
// Shard 3 takes the copies 3, 11, 19 and so on to 195, 25 in all. As the step is even, a shard
// keeps to one file: even shards damage the model, odd ones the graph.
constexpr int kShards = 8;
constexpr char kWakeupScene[] = R"({"scenario_type": 401, "auto_quit": true})";
constexpr double kMostResidentMiB = 1024;

// Truncation, a few random bytes, or a 32-bit number that a size field might hold, at a random place.
std::string Damaged(std::string bytes, std::mt19937& random) {
    // Needs a non-empty file. The place is at most the last byte, so a truncation removes at least
    // one.
    const size_t at = random() % bytes.size();
    switch (random() % 3) {
        case 0:
            bytes.resize(at);
            break;
        case 1:
            // Places may repeat, and a byte may get the value that it had, so a copy can come out
            // unchanged.
            for (uint32_t count = 1 + random() % 8; count > 0; --count) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
            break;
        default: {
            const int32_t values[] = {0, -1, 1 << 30, INT32_MAX, INT32_MIN, static_cast<int32_t>(random())};
            const int32_t value = values[random() % std::size(values)];
            // Near the end just the bytes that fit are replaced, and the size stays: two bytes
            // before the end, two of the four are written.
            bytes.replace(at, std::min(sizeof(value), bytes.size() - at), reinterpret_cast<const char*>(&value),
                          std::min(sizeof(value), bytes.size() - at));
            break;
        }
    }
    return bytes;
}

class DamagedResources : public testing::TestWithParam<int> {};

TEST_P(DamagedResources, GiveAnErrorOrANormalRun) {
    const Testing::SampleResources resources;
    const std::string files[] = {resources.ModelPath(), resources / "fst/wakeup.fst"};
    const std::string originals[] = {Testing::ReadFile(files[0]), Testing::ReadFile(files[1])};
    std::string clip = Testing::ClipPcm("wake_1.wav");

    const auto heard = std::make_shared<Testing::EventRecorder>();
    LocalAsrEngine engine;
    engine.SetListener(heard);
    ASSERT_EQ(engine.InitEngine(resources.InitParams(kSceneWakeupNormal).toStyledString()), kSuccess);
    ASSERT_EQ(heard->WaitFor(kEventInitFinished).param2, kSuccess);

    int errors = 0;
    int runs = 0;
    for (int copy = GetParam(); copy < kCopies; copy += kShards) {
        // The copy's number is the seed, so a copy named in a failure can be made again exactly.
        std::mt19937 random(copy);
        const size_t damaged = copy % 2;
        Testing::WriteFile(files[damaged], Damaged(originals[damaged], random));
        Testing::WriteFile(files[1 - damaged], originals[1 - damaged]);
        SCOPED_TRACE("copy " + std::to_string(copy));

        engine.StartRecognize(kWakeupScene);
        if (heard->WaitForAny({kEventStarted, kEventError}, std::chrono::seconds(60)).type == kEventError) {
            ++errors;
            continue;
        }
        engine.WriteAudio(reinterpret_cast<unsigned char*>(clip.data()), static_cast<int>(clip.size()), 0,
                          static_cast<int>(clip.size()));
        engine.WriteAudio(reinterpret_cast<unsigned char*>(clip.data()), 0, 0, 0);
        // An error in mid-run counts neither as a run nor as a failed start.
        runs += heard->WaitForAny({kEventEnded, kEventError}, std::chrono::seconds(60)).type == kEventEnded;
        engine.CancelRecognize();
    }
    EXPECT_GT(errors, 0) << "the damage must be noticed sometimes";
    EXPECT_GT(runs, 0) << "and sometimes be harmless";
    // Catches a damaged size that made the engine fill much memory before it gave an ordinary
    // error.
    EXPECT_LT(Testing::PeakResidentMiB(), kMostResidentMiB);

    // The engine is unharmed.
    Testing::WriteFile(files[0], originals[0]);
    Testing::WriteFile(files[1], originals[1]);
    engine.StartRecognize(kWakeupScene);
    ASSERT_EQ(heard->WaitForAny({kEventStarted, kEventError}).type, kEventStarted);
    engine.WriteAudio(reinterpret_cast<unsigned char*>(clip.data()), static_cast<int>(clip.size()), 0,
                      static_cast<int>(clip.size()));
    engine.WriteAudio(reinterpret_cast<unsigned char*>(clip.data()), 0, 0, 0);
    EXPECT_EQ(Testing::ParseJson(heard->WaitFor(kEventResult).text)["word"].asString(), "小棠小棠");
}

INSTANTIATE_TEST_SUITE_P(Shards, DamagedResources, testing::Range(0, kShards));

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
