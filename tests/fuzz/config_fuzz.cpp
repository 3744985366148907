// A scene's configuration file, read as a start reads it and as an update reads it: the wake-up configuration of the
// keyword scenes (with the list of mistaken commands beside it), a command scene's "config.json", and a
// large-vocabulary scene's file.

#include "config/local_asr_engine_params.h"
#include "dodaz_asr/scene.h"
#include "fuzz_input.h"
#include "utils/resource_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    using namespace DodazOreduz::Speech::Asr;
    constexpr int kScenes[] = {kSceneWakeupNormal,         kSceneWakeupComposite, kSceneWakeupCompositeE2E,
                               kSceneWakeupCompositePhone, kSceneEnrollment,      kSceneIncomingCall,
                               kSceneCallAnswer,           kSceneDomainFirst};

    std::string_view input = Text(data, size);
    const size_t choice = TakeChoice(input, 2 * std::size(kScenes));
    const int scene = kScenes[choice % std::size(kScenes)];
    const bool user = choice >= std::size(kScenes);
    const auto parts = Parts(input, 2);

    const std::string folder = Scratch() + "/config";
    const std::string path = LocalAsrEngineParams::GetConfigFilePath(scene, folder, user);
    WriteScratch(path.substr(Scratch().size() + 1), parts[0]);
    WriteScratch(std::string("config") + ResName::kWakeupConfig2, parts[1]);

    LocalAsrEngineParams params;
    params.TryLoadParams(scene, folder, user);
    for (int index = -1; index <= 3; ++index) {
        params.UpdateParams(scene, index, folder, user);
    }
    return 0;
}
