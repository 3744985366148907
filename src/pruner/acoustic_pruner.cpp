// The request, the work folder and the order of the steps.

#include "pruner/acoustic_pruner.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "lexicon/phone_util.h"
#include "pruner/graph_text.h"
#include "pruner/model_surgery.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/nnet2/am_nnet.h"
#include "utils/atomic_file.h"
#include "utils/auto_timer.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Utils;
using Wakeup::WakeupConf;

constexpr char kLogTag[] = "AcousticPruner";
constexpr char kExtraLogTag[] = "QZT AcousticPrunerExtra";
constexpr char kKws1Config[] = "/kws1_domainDict_27.dat";
constexpr char kEnglishCommonDir[] = "/COMMON/";

// The host's texts become fields of the word lists.
bool AreSingleFields(const std::vector<std::string>& texts) {
    // An empty list passes, so both callers test for that themselves.
    return std::none_of(texts.begin(), texts.end(),
                        [](const std::string& text) { return text.find_first_of("\t\n") != std::string::npos; });
}

// Where every English job finds the tree and the phone table: next to the resource folder's parent.
std::string CommonFolder(const std::string& resPath) {
    return FileUtil::GetParentDirName(FileUtil::GetParentDirName(resPath)) + kEnglishCommonDir;
}

// The path with its links and dot components resolved, as far as it exists, and with a "/" at its end. Empty if it
// cannot be resolved.
std::string ResolvedFolder(const std::string& path) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing common folder
    // still gives a path to compare.
    std::string resolved = std::filesystem::weakly_canonical(path, error).string();
    if (error || resolved.empty()) {
        return "";
    }
    // The closing slash keeps a comparison of prefixes to whole folder names: "/data/work/" is no
    // prefix of "/data/workshop/COMMON/", while "/data/work" would be.
    if (resolved.back() != '/') {
        resolved += '/';
    }
    return resolved;
}

// Whether emptying the work folder would delete what jobs read: the resource folder, the acoustic model, or the shared
// folder of the English jobs, which a job in the other language must not delete either. All paths are real ones.
bool HoldsResources(const std::string& workPath, const std::string& resPath, const std::string& modelPath) {
    // If the common folder cannot be resolved, the answer is true, and the work folder is refused
    // rather than emptied on a guess. The work path must not be empty, since an empty text is a
    // prefix of every path; SetResourcePath tests that before it calls.
    const std::string common = ResolvedFolder(CommonFolder(resPath));
    return StartsWith(resPath, workPath) || StartsWith(modelPath, workPath) || common.empty() ||
           StartsWith(common, workPath);
}

bool OpenModel(const std::string& path, kaldi::Input& input, bool& binary) {
    // Open also reports whether the file has Kaldi's binary header. GetTxtModelFromBin uses this
    // to choose between converting and copying, and GenerateAllModel to refuse a binary model.
    if (FileUtil::IsDir(path.c_str()) != FileUtil::kRegularFile || !input.Open(path, &binary)) {
        ASR_LOGE("Input stream invalid");
        return false;
    }
    return true;
}

bool WriteModelAsText(std::istream& binaryModel, const std::string& path) {
    try {
        kaldi::TransitionModel transitions;
        kaldi::nnet2::AmNnet network;
        // The transition model comes first in the file and the network follows from where it
        // ended, so the two reads must keep this order, and so must the two writes below. Open has
        // already consumed the binary header.
        transitions.Read(binaryModel, /*binary=*/true);
        network.Read(binaryModel, /*binary=*/true, /*half=*/false);
        kaldi::Output output;
        if (!output.Open(path, /*binary=*/false)) {
            ASR_LOGE("out stream invalid");
            return false;
        }
        transitions.Write(output.Stream(), /*binary=*/false);
        network.Write(output.Stream(), /*binary=*/false, /*half=*/false);
        // Text may still be buffered at this point, so only the result of Close tells whether the
        // file is complete.
        return output.Close();
    } catch (const std::runtime_error&) {
        // Kaldi reports a malformed model by throwing a runtime_error, which becomes a plain
        // failure here. std::bad_alloc is not one and passes through, as the class promises.
        return false;
    }
}

}  // namespace

// The names set here belong to the whole process, so pruners that live at the same time must be
// given the same flags.
AcousticPruner::AcousticPruner(bool conf, bool nodesExt) : mEncrypted(conf) {
    WakeupConf::SetConf(conf);
    WakeupConf::SetNodesExt(nodesExt);
}

AcousticPruner::~AcousticPruner() {
    ASR_LOGI("%{public}s enter", __func__);
    // The real path of anything but a folder has no slash at its end.
    if (!mWorkPath.empty() && mWorkPath.back() == '/') {
        // SetResourcePath stores a folder only after HoldsResources has ruled it out as a holder
        // of that job's resources, so a refused folder never gets here.
        FileUtil::ClearDir(mWorkPath);
    }
}

void AcousticPruner::ResetParams() {
    ASR_LOGI("%{public}s enter", __func__);
    // Drops both the request and everything worked out from it. mWorkPath and mCancel lie outside
    // the job and survive: the folder is still emptied at the end, and a cancelled pruner stays
    // cancelled.
    mJob = {};
}

// The parameter is a reference to an array of exactly kFeatureCount flags, so an array of another
// size does not compile.
void AcousticPruner::SetAcousticFeature(const bool (&flags)[kFeatureCount]) {
    for (size_t i = 0; i < kFeatureCount; ++i) {
        mJob.options.features[i] = flags[i];
    }
}

// Runs in a fixed order: resolve the paths, test the work folder, delete the old result, and only
// then report errors. The comparison in HoldsResources works on text, so it needs the resolved
// paths; a link could otherwise hide that one folder lies in another.
bool AcousticPruner::SetResourcePath(const std::string& resPath, const std::string& modelPath,
                                     const std::string& workPath) {
    mJob.resPath = FileUtil::GetRealPath(resPath);
    mJob.modelPath = FileUtil::GetRealPath(modelPath);
    const std::string realWorkPath = FileUtil::GetRealPath(workPath);
    // A folder that holds the resources is never written to, not even to take an old result away.
    const bool holdsResources = !realWorkPath.empty() && HoldsResources(realWorkPath, mJob.resPath, mJob.modelPath);
    // This comes before the checks of the other paths, so even a call that fails for a missing
    // model leaves no earlier resource that could pass for the result of this job.
    if (!realWorkPath.empty() && !holdsResources) {
        unlink((realWorkPath + kDspResource).c_str());
    }
    if (mJob.resPath.empty() || mJob.modelPath.empty() || realWorkPath.empty()) {
        ASR_LOGE("resource invalid");
        return false;
    }
    if (holdsResources) {
        ASR_LOGE("resource invalid: emptying the work folder would delete it");
        return false;
    }
    // Set only when all the checks on the paths have passed. Until then the folder of the previous
    // job stays the one that the destructor empties.
    mWorkPath = realWorkPath;
    return CheckResourceFile();
}

bool AcousticPruner::CheckResourceFile() const {
    // The folder constants start with a slash and the path of a work folder ends with one; POSIX
    // treats the doubled slash as a single one.
    if (!FileUtil::CheckAndCreateDir(mWorkPath + kUnprunedFstDir)) {
        ASR_LOGE("create ori fst failed");
        return false;
    }
    if (!FileUtil::CheckAndCreateDir(mWorkPath + kPrunedFstDir)) {
        ASR_LOGE("create pruned fst failed");
        return false;
    }
    return true;
}

bool AcousticPruner::AddWords(const Words& words) {
    ASR_LOGI("%{public}s enter", __func__);
    if (words.empty()) {
        ASR_LOGE("wakeup words is null");
        return false;
    }
    mJob.words = words;
    // The language is read from the job's options, so these have to be set before the words are
    // added. English words are kept just as the host gave them.
    if (!mJob.options.IsEnglish()) {
        for (std::string& word : mJob.words) {
            StringUtil::TrimSpecialChars(word);
            PhoneUtil::TrimNonChn(word);
        }
    }
    // Tested after the trimming, so a separator that the trimming has already removed does not
    // fail the job.
    if (!AreSingleFields(mJob.words)) {
        ASR_LOGE("a wakeup word holds a tab or a line feed");
        return false;
    }
    return true;
}

bool AcousticPruner::AddPinyinPhoneList(const std::vector<std::string>& pinyins,
                                        const std::vector<std::vector<int32_t>>& phoneIds) {
    if (pinyins.empty() || phoneIds.empty()) {
        ASR_LOGE("pinyin or phone list is null");
        return false;
    }
    // Both lists are checked before either is stored, so a refusal leaves the job's earlier lists
    // in place.
    if (!AreSingleFields(pinyins)) {
        ASR_LOGE("a pinyin holds a tab or a line feed");
        return false;
    }
    mJob.pinyins = pinyins;
    mJob.phoneIds = phoneIds;
    return true;
}

bool AcousticPruner::Process(int32_t type, int32_t scene) {
    ASR_LOGI("%{public}s enter", __func__);
    ASR_LOGI("prune type: %{public}u, scene: %{public}d", type, scene);
    // Checked before the cast because E2EGetModelPath uses the scene as an array index. The type
    // needs no such check: GenModel sends an unknown one to its default branch.
    if (scene < kModelAec || scene > kModelCodec) {
        ASR_LOGE("invalid scene");
        return false;
    }
    mJob.options.type = static_cast<PruneType>(type);
    mJob.options.scene = static_cast<MultiModelType>(scene);
    AutoTimer timer;
    if (!GenModel()) {
        return false;
    }
    ASR_LOGI("Pruner process time: %{public}ld us", static_cast<long>(timer.TimeElapseUs()));
    return true;
}

bool AcousticPruner::GenModel() {
    // Needed by every kind of job, including one for the E2E model alone, whose block is packed
    // with the same info. That is why it comes before the choice of type.
    const auto info = InitKws1ModelInfo(FileUtil::ReadFile(mJob.resPath + kKws1Config), mJob.options);
    if (!info) {
        ASR_LOGW("gen model, return");
        return false;
    }
    mJob.kws1Info = *info;
    switch (mJob.options.type) {
        // These four types share one path. What sets them apart is asked of the options along the
        // way: IsNasModel when the model is pruned and reordered, and AppendsE2E when the resource
        // is put together.
        case kPruneKws1:
        case kPruneNas:
        case kPruneKws1AndE2E:
        case kPruneNasAndE2E:
            return PruneModel();
        case kPruneAllModel:
            return GenerateAllModel();
        case kPruneE2E:
            return MakeE2EResource();
        default:
            ASR_LOGW("invalid pruen");
            return false;
    }
}

// Each step feeds the next through the job or the work folder. Preprune leaves a text model and
// the needs of the first graph; Prune turns them into the pruned model; GetPrunedFstTxt builds the
// second graph on that; ReorderPrunedModel writes the model whose tables go into the resource;
// MakeDspResource joins these tables with the second graph.
bool AcousticPruner::PruneModel() {
    if (!Preprune()) {
        ASR_LOGE("Preprune failed");
        return false;
    }
    if (!Prune()) {
        ASR_LOGE("prune failed");
        return false;
    }
    // The graph is built on the model as Prune wrote it, not on the reordered copy, which does not
    // exist yet.
    if (!GetPrunedFstTxt(mWorkPath + kPrunedModel)) {
        ASR_LOGE("get prune fst failed");
        return false;
    }
    if (!ReorderPrunedModel()) {
        ASR_LOGE("reorder pdf of pruned acoustic failed");
        return false;
    }
    if (IsCancelled("cancel before MakeDspResource")) {
        return false;
    }
    if (!MakeDspResource()) {
        ASR_LOGE("MakeDspResource failed");
        return false;
    }
    return true;
}

// Uses the request's model whole, so there is no first graph and nothing is pruned or reordered.
// The job's needs and outputDim keep the values from the reset, and modelPath still names the
// host's file when MakeDspResource reads it.
bool AcousticPruner::GenerateAllModel() {
    bool binary = false;
    // Opened only to learn its form. The stream closes at the end of this if statement, before the
    // later steps open the file again.
    if (kaldi::Input input; !OpenModel(mJob.modelPath, input, binary) || binary) {
        ASR_LOGE("all model needs a model in text form");
        return false;
    }
    if (!ReadPhoneTable() || !CreateDict()) {
        ASR_LOGE("all model preprune failed");
        return false;
    }
    if (!GetPrunedFstTxt(mJob.modelPath)) {
        ASR_LOGE("all model GetPrunedFstTxt failed");
        return false;
    }
    if (!MakeDspResource()) {
        ASR_LOGE("all model MakeDspResource failed");
        return false;
    }
    return true;
}

bool AcousticPruner::Preprune() {
    if (!ReadPhoneTable()) {
        return false;
    }
    AddSoloWords();
    if (!MakeCmdList(/*withBgWords=*/true)) {
        ASR_LOGE("pre purne make cmd list for original fst failed");
        return false;
    }
    if (!CreateDict()) {
        return false;
    }
    // On success modelPath names the text copy in the work folder, and the graph, FindModelNeeds
    // and Prune below all read that copy. This step must therefore come before them.
    if (!GetTxtModelFromBin()) {
        ASR_LOGE("pre purne get txt model failed");
        return false;
    }
    if (IsCancelled("pre purne cancel before make fst")) {
        return false;
    }
    const std::string graphDir = mWorkPath + kUnprunedFstDir;
    if (!MakeFst(mJob.modelPath, graphDir)) {
        ASR_LOGE("pre purne make original fst failed");
        return false;
    }
    if (IsCancelled("pre purne cancel after Preprune")) {
        return false;
    }
    if (!ConvertFst2Text(graphDir)) {
        ASR_LOGE("pre purne convert fst to text failed");
        return false;
    }
    const auto graphText = ReadGraphText(graphDir);
    // The labels of the first graph decide what is kept: a transition id that no path in this
    // graph uses does not reach FindModelNeeds.
    const auto labels = graphText ? GetTransitionIds(*graphText) : std::nullopt;
    if (!labels) {
        ASR_LOGE("pre purne get transition ids from fst failed");
        return false;
    }
    const auto needs = FindModelNeeds(*labels, mJob.modelPath);
    // A failure stores empty needs, so those of an earlier attempt cannot linger in the job.
    mJob.needs = needs.value_or(ModelNeeds());
    return needs.has_value();
}

bool AcousticPruner::ReadPhoneTable() {
    PhoneUtil::ReadId2Phone(GetAcousticFilePath(WakeupConf::GetPhones()), mJob.id2Phone);
    // The reader's only visible outcome is the filled list, so an empty one stands for a missing
    // file as well as for an empty table.
    if (mJob.id2Phone.empty()) {
        ASR_LOGE("read phone table failed");
        return false;
    }
    return true;
}

bool AcousticPruner::GetTxtModelFromBin() {
    kaldi::Input input;
    bool binary = false;
    if (!OpenModel(mJob.modelPath, input, binary)) {
        return false;
    }
    // The request's model may be another name of this very file, so it is replaced only by a finished copy.
    const std::string textPath = mWorkPath + WakeupConf::GetAcousticModelTxt();
    const std::string draft = textPath + ".tmp";
    // With an old draft or a link of that name gone, the copy starts as a new file and is not
    // written through to whatever the link pointed at.
    unlink(draft.c_str());
    if (!(binary ? WriteModelAsText(input.Stream(), draft)
                 : FileUtil::CopyFile(mJob.modelPath.c_str(), draft.c_str())) ||
        !FileUtil::MoveFile(draft.c_str(), textPath.c_str())) {
        unlink(draft.c_str());
        return false;
    }
    // Changed only once the finished file is in place, so after a failure the job still names the
    // request's model.
    mJob.modelPath = textPath;
    return true;
}

bool AcousticPruner::Prune() {
    ASR_LOGI("%{public}s enter", __func__);
    if (std::ifstream model(mJob.modelPath); model) {
        const PrunedModel pruned = ParseForPrune(model, mJob.needs, mJob.kws1Info.layerNum, mJob.options.IsNasModel());
        // Kept for GetMdlResource, which passes it to the parser of the reordered model.
        mJob.outputDim = pruned.outputDim;
        if (WriteFileAtomically(mWorkPath + kPrunedModel, pruned.text)) {
            return true;
        }
    }
    ASR_LOGE("open acoustic txt failed, or open pruned acoustic txt failed");
    return false;
}

bool AcousticPruner::ReorderPrunedModel() const {
    if (std::ifstream model(mWorkPath + kPrunedModel); model) {
        // These are the ids from the first graph, the same set that Prune worked from. Ids taken
        // from the second graph would not describe the file that is read here.
        const auto text = ReorderPdfs(model, mJob.needs.pdfIds, mJob.options.IsNasModel());
        if (!text) {
            return false;
        }
        if (WriteFileAtomically(mWorkPath + kReorderedModel, *text)) {
            return true;
        }
    }
    ASR_LOG(kZemtaError, kExtraLogTag, "open pruned_ac failed, or create reordered pruned acoustic txt failed");
    return false;
}

// Cancelling only sets a flag, so a job stops where this is called between two steps. A step that
// is under way, such as the building of a graph, first runs to its end. The job then fails like
// any other, with a false result.
bool AcousticPruner::IsCancelled(const char* message) const {
    if (mCancel) {
        ASR_LOGI("%{public}s", message);
    }
    return mCancel;
}

// Where the tree and the phone table lie.
std::string AcousticPruner::GetAcousticFilePath(const std::string& name) const {
    if (!mJob.options.IsEnglish()) {
        return mJob.resPath + name;
    }
    // The same folder that HoldsResources keeps from being emptied; the two must go on sharing
    // CommonFolder.
    return CommonFolder(mJob.resPath) + name;
}

}  // namespace DodazOreduz::Asr
