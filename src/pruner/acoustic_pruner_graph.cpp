// The two keyword graphs.

#include <fst/vector-fst.h>

#include <stdexcept>

#include "dodaz_asr/scene.h"
#include "graph/fst_maker.h"
#include "pruner/acoustic_pruner.h"
#include "pruner/graph_text.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/search/graph_reader.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/scope_guard.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Asr;
using Wakeup::WakeupConf;

constexpr char kLogTag[] = "AcousticPruner";
constexpr char kExtraLogTag[] = "QZT AcousticPrunerExtra";
constexpr int kBiphoneContextWidth = 2;

FstParams GraphParams(const JobOptions& options) {
    FstParams params;
    params.tgtWordsInsertSilence = !options.IsEnglish();  // The maker does not apply it to a command list.
    if (options.features[kFeatureBiphone]) {
        // Without this feature the width keeps the default of FstParams.
        params.contextWidth = kBiphoneContextWidth;
    }
    return params;
}

}  // namespace

// Builds either graph. Besides the arguments, the difference lies in the command list file, which
// both builds read under one name: MakeCmdList must have written it for this very graph just
// before. CreateDict must have run too, since the dictionaries are opened from the work folder.
bool AcousticPruner::MakeFst(const std::string& modelPath, const std::string& outDir) const {
    ASR_LOGI("%{public}s enter", __func__);
    FstMaker maker;
    // Closes the dictionaries on every way out, also when opening one has failed. As it is
    // declared after the maker, it runs before the maker is destroyed.
    const Speech::Utils::ScopeGuard closeDicts([&maker] {
        maker.CloseChnG2pDict();
        maker.CloseEngG2pDict();
    });
    maker.SetParameter(GraphParams(mJob.options));
    if (!OpenG2pDict(maker)) {
        ASR_LOGE("open dict failed");
        return false;
    }
    maker.SetInstructionDict(mWorkPath + kCmdList, mJob.words, /*dropContaining=*/false);
    if (!maker.SetTreeModel(GetAcousticFilePath(WakeupConf::GetTree()), modelPath,
                            mJob.options.features[kFeaturePlainResources])) {
        ASR_LOGE("set tree model failed");
        return false;
    }
    maker.SetTempDir(outDir);
    if (!maker.MakeFst(GetAcousticFilePath(WakeupConf::GetPhones()))) {
        ASR_LOGE("make fst failed");
        return false;
    }
    return true;
}

bool AcousticPruner::OpenG2pDict(FstMaker& maker) const {
    if (mJob.options.IsEnglish()) {
        maker.SetLanguageType(kLanguageEnglish);
        return maker.OpenEngG2pDict(mWorkPath + WakeupConf::GetEngTrie(), mWorkPath + WakeupConf::GetEngHeap());
    }
    // The result is held back until the pinyin table has been tried, so one run can log both
    // problems. Either of them fails the call. The dictionaries come from the work folder, but the
    // pinyin table from the resource folder.
    const bool opened =
        maker.OpenChnG2pDict(mWorkPath + WakeupConf::GetChnTrie(), mWorkPath + WakeupConf::GetChnHeap());
    if (!maker.ReadPy2phDict(mJob.resPath + WakeupConf::GetPinYinDict())) {
        ASR_LOGE("read py2ph_dict failed");
        return false;
    }
    return opened;
}

bool AcousticPruner::ConvertFst2Text(const std::string& graphDir) {
    std::unique_ptr<fst::StdVectorFst> graph;
    try {
        graph = fst::ReadFstKaldi(graphDir + ResName::kGraph);
    } catch (const std::runtime_error&) {
        ASR_LOGE("read fst failed");
        return false;
    }
    // In OpenFst's text form the state on the first line is taken as the start state, so the start
    // has to be moved before the graph is printed.
    MoveStartToFront(*graph);
    if (!Speech::Utils::WriteFileAtomically(graphDir + kGraphText, AudioPrintFst(*graph))) {
        ASR_LOGE("output fst failed");
        return false;
    }
    return true;
}

// Serves both kinds of job: a pruning job passes the pruned model, an all-model job the request's
// own. The command list is written anew without the background words, replacing the one that the
// first graph was built from.
bool AcousticPruner::GetPrunedFstTxt(const std::string& modelPath) const {
    if (IsCancelled("cancel after Prune")) {
        return false;
    }
    if (!MakeCmdList(/*withBgWords=*/false)) {
        ASR_LOGE("make cmd list for pruned fst failed");
        return false;
    }
    if (!MakeFst(modelPath, mWorkPath + kPrunedFstDir)) {
        ASR_LOGE("make pruned fst failed");
        return false;
    }
    if (!ConvertFst2Text(mWorkPath + kPrunedFstDir)) {
        ASR_LOGE("get transition ids from fst failed");
        return false;
    }
    // A cancelled job returns false even though its text has been written; the callers then stop
    // as they do after a failure.
    return !IsCancelled("cancel after get Fst txt");
}

std::optional<std::string> AcousticPruner::ReadGraphText(const std::string& graphDir) {
    auto text = Speech::Utils::FileUtil::ReadFile(graphDir + kGraphText);
    if (!text) {
        ASR_LOG(kZemtaError, kExtraLogTag, "open transition model file failed");
    }
    return text;
}

std::optional<ModelNeeds> AcousticPruner::FindModelNeeds(const IdSet& labels, const std::string& modelPath) const {
    try {
        kaldi::TransitionModel model;
        // Reads the transition model, with which the file begins. Transition ids are numbered by
        // their own model, so the labels must come from a graph that fits this one: the text model
        // for the first graph, the reordered or whole model for the second.
        kaldi::ReadKaldiObject(modelPath, &model);
        return FilterTransitionIds(labels, model, mJob.options.IsEnglish());
    } catch (const std::runtime_error&) {
        ASR_LOGE("the transition model is unreadable or does not fit the graph");
        return std::nullopt;
    }
}

}  // namespace DodazOreduz::Asr
