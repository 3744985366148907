// The pruner's text inputs, each through the function that the pruner hands it to. The first byte picks the input and
// the job's switches; parts of the input stand for the further texts that a function takes.

#include <json/json.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "pruner/e2e_model.h"
#include "pruner/fst_table.h"
#include "pruner/graph_text.h"
#include "pruner/job_options.h"
#include "pruner/kws1_model_info.h"
#include "pruner/targets.h"
#include "pruner/text_input.h"
#include "pruner/thresholds.h"
#include "pruner/word_lists.h"
#include "utils/string_util.h"

namespace {

using namespace DodazOreduz::Asr;

JobOptions OptionsOf(unsigned bits) {
    JobOptions options;
    options.type = static_cast<JobOptions::PruneType>(bits % 6);
    options.scene = static_cast<MultiModelType>((bits >> 3) % 4);
    options.features[kFeatureEnglish] = bits & 0x20;
    options.features[kFeatureWideFst] = bits & 0x40;
    options.wakeupType = bits & 0x80;
    return options;
}

// Word ids and phone ids as the host hands them, from a text of numbers.
std::vector<std::vector<int32_t>> PhoneIdsOf(const std::string& text) {
    std::vector<std::vector<int32_t>> ids;
    for (const std::string& line : LinesOf(text).value_or(std::vector<std::string>{})) {
        auto& row = ids.emplace_back();
        for (const std::string& field : FieldsOf(line, " ")) {
            row.push_back(ToInt(field));
        }
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    std::string_view input = Text(data, size);
    const size_t choice = TakeChoice(input, 9);
    const unsigned bits = input.empty() ? 0 : static_cast<unsigned char>(input.front());
    const JobOptions options = OptionsOf(bits);
    const auto parts = Parts(input, 3);
    const std::string first(parts[0]);
    const std::string second(parts[1]);
    const std::string third(parts[2]);

    switch (choice) {
        case 0:
            ParseWordList(first);
            break;
        case 1:
            GetConfWords(first, second, third);
            break;
        case 2:
            ParseThresholdText(first, options.wakeupType, GetUnconfidentNum(second, third, options.scene));
            break;
        case 3:
            // The pruner reads no such file for the codec.
            if (Json::Value root;
                options.scene != kModelCodec && DodazOreduz::Speech::Utils::StringUtil::ParseJsonStr(first, root)) {
                GetAllModelThresConf(root, second, options);
            }
            break;
        case 4:
            InitKws1ModelInfo(first, options);
            break;
        case 5:
            GetTransitionIds(first);
            break;
        case 6:
            GetFstResource(first, options.HasWideFst());
            break;
        case 7: {
            const auto words = ParseWordList(second);
            const auto phoneIds = PhoneIdsOf(third);
            if (words) {
                GetTgtResource(first, *words, phoneIds);
            }
            break;
        }
        default:
            if (const auto model = ParseE2EModel(first)) {
                if (const auto info = InitKws1ModelInfo(std::nullopt, options)) {
                    PackE2EModel(*model, *info);
                }
            }
            break;
    }
    return 0;
}
