// What a host waits for: from StartRecognize to "recognition started", the enrolment of a phrase, and the graph of a
// grammar whose slot holds many words. "peak_MiB" is the process's peak so far: run one case a process to tell
// what that case needs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dodaz_asr/local_asr_engine.h"
#include "graph/lexicon.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/graph_resources.h"
#include "support/peak_memory.h"
#include "support/sample_resources.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {
namespace {

void StartToStarted(benchmark::State& state) {
    const Testing::SampleResources resources;
    const auto heard = std::make_shared<Testing::EventRecorder>();
    LocalAsrEngine engine;
    engine.SetListener(heard);
    if (engine.InitEngine(resources.InitParams(kSceneWakeupNormal).toStyledString()) != kSuccess ||
        heard->WaitFor(kEventInitFinished).param2 != kSuccess) {
        state.SkipWithError("the engine does not initialise");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.StartRecognize(R"({"scenario_type": 401})");
        if (heard->WaitForAny({kEventStarted, kEventError}).type != kEventStarted) {
            state.SkipWithError("the start fails");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        engine.CancelRecognize();
    }
}

void EnrolPhrase(benchmark::State& state) {
    const Testing::GraphResources resources;
    const std::string instructions = Testing::ReadFile(Testing::DataPath("config/condict/instructions.txt"));
    for (auto _ : state) {
        LexiconInfo request = resources.EnrollRequest({"你好小明"}, instructions);
        if (Lexicon(LexiconType::kFstMake).Update(request) != kSuccess) {
            state.SkipWithError("the enrolment fails");
            break;
        }
    }
    state.counters["peak_MiB"] = Testing::PeakResidentMiB();
}

// How many characters the slot's words are made of: 200 give 40,000 pairs.
constexpr size_t kSlotCharacters = 200;
// A CJK character of the basic plane is three bytes of UTF-8, the first from 0xE4 on.
constexpr size_t kCjkBytes = 3;
constexpr unsigned char kFirstCjkByte = 0xE4;

// `count` two-character words, of characters that the dictionary knows.
std::string SlotWords(size_t count) {
    std::vector<std::string> characters;
    const std::string table = Testing::ReadFile(Testing::DataPath("lexicon/chinese_g2p.txt"));
    for (size_t begin = 0; begin < table.size() && characters.size() < kSlotCharacters;) {
        const size_t end = table.find('\n', begin);
        const std::string word = table.substr(begin, table.find('\t', begin) - begin);
        if (word.size() == kCjkBytes && static_cast<unsigned char>(word[0]) >= kFirstCjkByte) {
            characters.push_back(word);
        }
        begin = end == std::string::npos ? table.size() : end + 1;
    }
    std::string json = R"({"lexicon": {"<a>": [)";
    for (size_t i = 0; i < count; ++i) {
        json += (i == 0 ? "\"" : ", \"") + characters[i % characters.size()] +
                characters[(i / characters.size() + i) % characters.size()] + "\"";
    }
    return json + "]}}";
}

void GrammarSlot(benchmark::State& state) {
    const Testing::GraphResources resources;
    const std::string words = SlotWords(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        LexiconInfo request = resources.GrammarRequest("!slot <a>;\n!start <main>;\n<main>:<a>;\n<a>:北京;\n", words,
                                                       {"tgt_words_add_backoff", "aux_words_add_backoff"});
        if (Lexicon(LexiconType::kFstMake).Update(request) != kSuccess) {
            state.SkipWithError("the build fails");
            break;
        }
    }
    state.counters["peak_MiB"] = Testing::PeakResidentMiB();
}

BENCHMARK(StartToStarted)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EnrolPhrase)->Unit(benchmark::kMillisecond);
BENCHMARK(GrammarSlot)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace DodazOreduz::Speech::Asr

BENCHMARK_MAIN();
