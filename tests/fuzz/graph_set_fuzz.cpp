// The five files of a graph set, as a scene's resource reads them. The input holds them in this order:
// HCLG.fst, words.txt, words.cfg, w2p.idx, addr_map.txt.

#include <exception>

#include "dodaz_asr/scene.h"
#include "fuzz_input.h"
#include "resource/graph_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    using namespace DodazOreduz::Speech::Asr;
    constexpr int kScenes[] = {kSceneWakeupNormal, kSceneWakeupComposite, kSceneIncomingCall, kSceneCallAnswer};
    constexpr const char* kNames[] = {"HCLG.fst", "words.txt", "words.cfg", "w2p.idx", "addr_map.txt"};

    std::string_view input = Text(data, size);
    const int scene = kScenes[TakeChoice(input, std::size(kScenes))];
    const auto parts = Parts(input, std::size(kNames));
    for (size_t i = 0; i < std::size(kNames); ++i) {
        WriteScratch(std::string("set/") + kNames[i], parts[i]);
    }
    const auto set = ReadGraphSet(FstPaths::InFolder(Scratch() + "/set"), scene);
    if (set && set->mWord2Phone) {
        // The post-processor looks up every word of the table, and some that are not in it.
        std::vector<WordPhoneIndexer::Pronunciation> pronunciations;
        for (int id = -1; id <= set->mVocabStartId + set->mVocabSize + 1 && id < 100000; ++id) {
            if (set->mWord2Phone->Word2Phones(id, pronunciations)) {
                for (const auto& [phones, count] : pronunciations) {
                    volatile int16_t last = count > 0 ? phones[count - 1] : 0;
                    (void)last;
                }
            }
        }
    }
    return 0;
}
