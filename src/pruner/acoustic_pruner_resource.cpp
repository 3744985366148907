// Gathering the resource, which is written once it is whole.

#include <json/value.h>

#include <fstream>
#include <utility>

#include "pruner/acoustic_pruner.h"
#include "pruner/e2e_model.h"
#include "pruner/graph_text.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Utils;
using Wakeup::WakeupConf;

constexpr char kLogTag[] = "AcousticPruner";
constexpr char kE2ELogTag[] = "AcE2EInfo";
constexpr char kWriterLogTag[] = "AcKws1ModelWriter";
constexpr char kAllModelThresholds[] = "/kws1_domainDict_26.dat";
// Indexed by MultiModelType, so the order must follow the enumerators. Process lets through
// nothing beyond kModelCodec, and E2EGetModelPath sets that one aside before it indexes.
constexpr const char* kSceneE2EModels[] = {"/kws1_acousticsModel_05.pb", "/kws1_acousticsModel_06.pb",
                                           "/kws1_acousticsModel_07.pb"};

std::string E2EGetModelPath(MultiModelType scene, const std::string& resPath) {
    const std::string folder = FileUtil::GetParentDirName(resPath);
    // A scene without a model file of its own falls back to the general one, as the codec scene
    // does without looking. All of them lie in the parent of the resource folder.
    if (scene != kModelCodec && FileUtil::FileExist((folder + kSceneE2EModels[scene]).c_str())) {
        return folder + kSceneE2EModels[scene];
    }
    return folder + WakeupConf::GetE2EModel();
}

}  // namespace

// Everything is gathered in memory first, and the file is written last. Since SetResourcePath has
// deleted the old resource, a failure before the write leaves none in the work folder.
bool AcousticPruner::MakeDspResource() const {
    ASR_LOGI("%{public}s enter", __func__);
    const std::optional<Kws1Resource> resource = PrepareForWrite();
    if (!resource) {
        ASR_LOGE("prepare for write failed");
        return false;
    }
    // An empty string means that this job appends no E2E block, and an empty optional that making
    // one has failed. Only the latter ends the job.
    const std::optional<std::string> e2eBlock = mJob.options.AppendsE2E() ? PruneE2E() : std::string();
    if (!e2eBlock) {
        return false;
    }
    const auto bytes = FormatDspResource(*resource, mJob.kws1Info, mJob.options, *e2eBlock);
    if (!bytes) {
        ASR_LOGE("CheckFileValid failed");
        return false;
    }
    if (!WriteFileAtomically(mWorkPath + kDspResource, *bytes)) {
        ASR_LOG(kZemtaError, kWriterLogTag, "open model file failed");
        ASR_LOGE("Write Bin Resource failed");
        return false;
    }
    return true;
}

bool AcousticPruner::MakeE2EResource() const {
    const auto block = PruneE2E();
    if (!block) {
        return false;
    }
    // In a job for the E2E model alone, the block is the whole file, under the same name as the
    // full resource.
    if (!WriteFileAtomically(mWorkPath + kDspResource, *block)) {
        ASR_LOG(kZemtaError, kE2ELogTag, "open wakeup dsp config failed");
        return false;
    }
    return true;
}

std::optional<Kws1Resource> AcousticPruner::PrepareForWrite() const {
    const auto graphText = ReadGraphText(mWorkPath + kPrunedFstDir);
    // GetMdlResource fails if the graph text is missing, so the text is known to be there when it
    // is dereferenced below.
    auto model = GetMdlResource(graphText);
    if (!model) {
        ASR_LOGE("GetMdlResource failed");
        return std::nullopt;
    }
    auto fst = GetFstResource(*graphText, mJob.options.HasWideFst());
    // If the FST could not be made, the thresholds are left empty too. The one check below thus
    // covers both, and the FST holds a value when it is moved into the result.
    auto thresholds = fst ? GetConfigResource() : std::nullopt;
    if (!thresholds) {
        ASR_LOGE("get resource or config failed");
        return std::nullopt;
    }
    auto targets = ReadTargets();
    if (!targets) {
        ASR_LOGE("GetTgtResource failed");
        return std::nullopt;
    }
    return Kws1Resource{std::move(*model), std::move(*thresholds), std::move(*targets), std::move(*fst)};
}

std::optional<Kws1Tables> AcousticPruner::GetMdlResource(const std::optional<std::string>& graphText) const {
    const auto labels = graphText ? GetTransitionIds(*graphText) : std::nullopt;
    if (!labels) {
        ASR_LOGE("GetMdlResource get transition ids from fst failed");
        return std::nullopt;
    }
    // An all-model job has no reordered file, so its tables come straight from the request's
    // model.
    const std::string path = mJob.options.IsAllModel() ? mJob.modelPath : mWorkPath + kReorderedModel;
    // Worked out afresh from the second graph. The needs in the job belong to the first one, which
    // also holds the background words.
    const auto needs = FindModelNeeds(*labels, path);
    if (!needs) {
        return std::nullopt;
    }
    // FindModelNeeds has read the same file through a stream of its own; the parser gets a new one
    // that starts at the beginning.
    std::ifstream model(path);
    if (!model) {
        ASR_LOGE("open decode_mdl failed");
        return std::nullopt;
    }
    return ParseForMdlResource(model, mJob.kws1Info, mJob.options, needs->pdfIds, mJob.outputDim);
}

std::optional<Thresholds> AcousticPruner::GetConfigResource() const {
    const JobOptions& options = mJob.options;
    // Needs at least one word, which AddWords ensures by refusing an empty list. With several
    // words, the last one alone selects the thresholds.
    const std::string& phrase = mJob.words.back();
    const bool codec = options.scene == kModelCodec;
    // The JSON file is tried first. If it cannot be parsed or yields nothing for the phrase, the
    // text file below decides. The codec scene skips the JSON and reads a text file of its own.
    if (Json::Value root; !codec && StringUtil::ParseJsonFile(mJob.resPath + kAllModelThresholds, root)) {
        if (auto thresholds = GetAllModelThresConf(root, phrase, options)) {
            return thresholds;
        }
    }

    const auto text =
        FileUtil::ReadFile(mJob.resPath + (codec ? WakeupConf::GetWakeupConf() : WakeupConf::GetAllModelConf()));
    if (!text) {
        ASR_LOGE("open configure file failed");
        return std::nullopt;
    }
    const auto soloJson = FileUtil::ReadFile(mJob.resPath + WakeupConf::GetPhraseSoloWords());
    // This file is optional: without it the parser gets no number of unconfident phones for the
    // phrase, and the job goes on.
    if (!soloJson) {
        ASR_LOGI("GetUPNConf:open conf file fail");
    }
    return ParseThresholdText(*text, options.wakeupType,
                              soloJson ? GetUnconfidentNum(*soloJson, phrase, options.scene) : std::nullopt);
}

std::optional<std::vector<TgtInfo>> AcousticPruner::ReadTargets() const {
    // Taken from the folder of the second graph, because that is the graph that goes into the
    // resource along with these targets.
    const auto wordTable = FileUtil::ReadFile(mWorkPath + kPrunedFstDir + Speech::Asr::ResName::kWords);
    if (!wordTable) {
        ASR_LOGE("open words.txt file failed");
        return std::nullopt;
    }
    return GetTgtResource(*wordTable, mJob.words, mJob.phoneIds);
}

std::optional<std::string> AcousticPruner::PruneE2E() const {
    const auto text = FileUtil::ReadFile(E2EGetModelPath(mJob.options.scene, mJob.resPath));
    if (!text) {
        ASR_LOG(kZemtaError, kE2ELogTag, "open e2e model failed");
        return std::nullopt;
    }
    // A model that cannot be parsed gives an empty optional, which ends the job in both callers.
    const auto model = ParseE2EModel(*text);
    return model ? PackE2EModel(*model, mJob.kws1Info) : std::nullopt;
}

}  // namespace DodazOreduz::Asr
