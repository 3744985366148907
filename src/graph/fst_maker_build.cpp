// The build: from the finished vocabulary to the five files.

#include <fst/vector-fst.h>

#include <exception>
#include <fstream>

#include "graph/fst_maker.h"
#include "graph/grammar_fst.h"
#include "graph/graph_set_files.h"
#include "graph/hclg.h"
#include "graph/lexicon_fst.h"
#include "graph/tree_file.h"
#include "toolkit/fstext/fst_ops.h"
#include "toolkit/hmm/context_dependency.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstMaker";

}  // namespace

bool FstMaker::MakeFst(const std::string& phonesPath) {
    try {
        // Inside the try block, as everything that may throw must be: the graph libraries can
        // report errors by exception, and callers expect a plain false.
        const std::string realPath = Utils::FileUtil::GetRealPath(phonesPath);
        if (realPath.empty()) {
            ASR_LOGE("phoneId dict path error");
            return false;
        }
        // Held for the whole build, so setters and AddWords wait until it ends and the vocabulary
        // cannot change underneath.
        const std::lock_guard lock(mMutex);
        return Build(realPath);
    } catch (const std::exception& error) {
        ASR_LOGE("make fst error: %{public}s", error.what());
        return false;
    }
}

void FstMaker::CancelMake() {
    // Takes no lock, because MakeFst holds the mutex until it is done and the cancel would come
    // too late. The flag is atomic for that reason.
    mCancel = true;
    ASR_LOGW("mCancel is true");
}

bool FstMaker::Build(const std::string& phonesPath) {
    if (!Utils::FileUtil::FileExist(mTempDir.c_str())) {
        ASR_LOGE("make_fst temp dir is not exist");
        return false;
    }
    kaldi::ContextDependency tree;
    if (!ReadTreeFile(mTreePath, mTreeUnencrypted, tree)) {
        ASR_LOGE("open tree file failed");
        return false;
    }
    // The tree maps windows of neighbouring phones to acoustic states, so its window must be the
    // one the parameters name. With width 3 and central position 1 expected, a tree of width 2 is
    // refused here, before the costly steps.
    if (tree.ContextWidth() != mFstParams.contextWidth || tree.CentralPosition() != mFstParams.centralPosition) {
        ASR_LOGE("the tree has context width %{public}d and central position %{public}d", tree.ContextWidth(),
                 tree.CentralPosition());
        return false;
    }
    if (!MakeWordId() || mCancel) {
        return false;
    }
    const std::optional<PhoneTable> phones = ReadPhoneDict(phonesPath);
    if (!phones) {
        ASR_LOGE("read phone dict error");
        return false;
    }
    // The order of the operands is the order of work: phone index, cancel check, graph,
    // configuration. The first failure skips the rest.
    if (!MakeWordIdPhoneIndex(*phones) || mCancel || !MakeGraph(*phones, tree) || !WriteCfg(*phones)) {
        return false;
    }
    ASR_LOGI("make fst finished");
    if (!WriteAddrMap()) {
        ASR_LOGE("write addr map failure");
        return false;
    }
    ASR_LOGI("write addr map finished");
    return true;
}

// Composes the lexicon with the grammar, then expands the result with the tree and the transition
// model into HCLG. The file is written last, so a failed or cancelled step leaves no new graph
// file.
bool FstMaker::MakeGraph(const PhoneTable& phones, const kaldi::ContextDependency& tree) const {
    fst::StdVectorFst lg;
    // Declared outside the block because the HCLG step needs them after the lexicon is gone.
    // Disambiguation symbols keep words with equal pronunciations apart while the graph is
    // determinized.
    std::vector<int> disambigPhones;
    {
        // The block frees the lexicon and grammar graphs before the model is loaded, which lowers
        // the peak memory use.
        fst::StdVectorFst lexicon;
        disambigPhones = MakeFstL(mVocabulary, phones, lexicon);
        fst::StdVectorFst grammar;
        // The keyword grammar comes from the keyword roles, the other from the slot roles and the
        // bigrams of the parsed BNF. WriteCfg must branch on the same flag, or the configuration
        // would describe another graph.
        if (!(mKwsMode ? MakeFstG(mVocabulary, mKeywordRoles, mFstParams, grammar)
                       : MakeFstG(mVocabulary, mSlotRoles, mBnfResult.bigrams, mFstParams, grammar))) {
            return false;
        }
        if (!MakeFstLG(lexicon, grammar, mCancel, lg)) {
            ASR_LOGE("MakeFstLG return false");
            return false;
        }
    }
    kaldi::TransitionModel model;
    kaldi::ReadKaldiObject(mModelPath, &model);
    fst::StdVectorFst hclg;
    if (!MakeFstHclg(lg, disambigPhones, tree, model, mCancel, hclg)) {
        return false;
    }
    kaldi::WriteFstKaldi(hclg, mTempDir + ResName::kGraph);
    return true;
}

bool FstMaker::MakeWordIdPhoneIndex(const PhoneTable& phones) const {
    // If formatting fails, the file is not opened.
    const auto index = FormatWordIdPhoneIndex(mVocabulary, phones);
    return index && WriteFile(ResName::kWordToPhone, *index, "MakeWordIdPhoneIndex cannot open prnIdxFile");
}

bool FstMaker::WriteCfg(const PhoneTable& phones) const {
    // Formatting a keyword configuration has no failure result, so only the write can fail. The
    // grammar form below can fail in both steps.
    if (mKwsMode) {
        return WriteFile(ResName::kWordsConfig, FormatCfgForKws(mKeywordRoles, phones), "WriteCfgForKws cannot open");
    }
    const auto config = FormatCfg(mBnfResult, mVocabulary, mSlotRoles, phones);
    return config && WriteFile(ResName::kWordsConfig, *config, "WriteCfg cannot open");
}

bool FstMaker::WriteAddrMap() const {
    if (!WriteFile(ResName::kAddrMap, FormatAddrMap(mVocabulary), "addr map file cannot open")) {
        ASR_LOGE("save addr map failed");
        return false;
    }
    return true;
}

bool FstMaker::WriteFile(const char* name, const std::string& bytes, const char* openError) const {
    // The name is appended as it is, so any separator must already be part of the folder or the
    // name. An existing file is overwritten.
    std::ofstream file(mTempDir + name, std::ios::binary);
    if (!file) {
        ASR_LOGE("%{public}s", openError);
        return false;
    }
    file << bytes;
    // Closing flushes the buffer, so an error such as a full disk may appear only now. The stream
    // must be tested after this call, not before it.
    file.close();
    if (!file) {
        ASR_LOGE("write %{public}s failed", name);
        return false;
    }
    return true;
}

bool FstMaker::AddVersion(const std::string& hclgPath, const std::string& wordsPath, const std::string& cfgPath,
                          const std::string& w2pPath) {
    ASR_LOGI("AddVersion enter");
    const std::lock_guard lock(mMutex);
    const Utils::VersionControl versions;
    std::string version;
    // A model without a version record counts as done, and nothing is appended. The result is
    // false only if there is a record and appending it fails. `mModelPath` must have been set by
    // SetTreeModel.
    const bool done = !versions.GetModelVersion(mModelPath, version) ||
                      versions.AddModelVersion(mModelPath, hclgPath, wordsPath, cfgPath, w2pPath);
    ASR_LOGI("AddVersion exit");
    return done;
}

}  // namespace DodazOreduz::Speech::Asr
