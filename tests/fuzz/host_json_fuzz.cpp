// The texts that a host hands the engine: the initialisation text, a start text and a set-parameter text. A start
// text reloads the sample resource's configuration, as it would on a phone.

#include "config/local_asr_engine_params.h"
#include "engine/init_params.h"
#include "engine/run_params.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    using namespace DodazOreduz::Speech::Asr;
    std::string_view input = Text(data, size);
    const size_t choice = TakeChoice(input, 3);
    const std::string text(input);

    EngineSetup setup;
    setup.mResPath = DODAZ_SAMPLE_CONFIG_DIR;
    HostOptions options;
    LocalAsrEngineParams params;
    RunParamsReader reader(setup, options, &params, nullptr);
    switch (choice) {
        case 0:
            ParseInitParams(text, setup, params);
            break;
        case 1:
            reader.ParseRecognitionParams(text);
            break;
        default:
            reader.ParseSetupParams(text);
            break;
    }
    return 0;
}
