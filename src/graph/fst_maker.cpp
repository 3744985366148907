// Setting the maker up.

#include "graph/fst_maker.h"

#include <utility>

#include "utils/file_util.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::FileUtil;

constexpr char kLogTag[] = "FstMaker";

struct DictPaths {
    std::string trie;
    std::string heap;
};

// Both paths must resolve, since a trie and its heap are opened as a pair. GetRealPath reports
// failure as an empty string.
std::optional<DictPaths> ResolveDict(const std::string& triePath, const std::string& heapPath, const char* language) {
    if (triePath.empty() || heapPath.empty()) {
        ASR_LOGE("input path is empty");
        return std::nullopt;
    }
    DictPaths paths{FileUtil::GetRealPath(triePath), FileUtil::GetRealPath(heapPath)};
    if (paths.trie.empty() || paths.heap.empty()) {
        ASR_LOGE("%{public}s trie path or heap path error", language);
        return std::nullopt;
    }
    return paths;
}

}  // namespace

FstMaker::FstMaker() {
    // These defaults serve a maker that gets no SetParameter call. That call replaces the whole
    // struct, these two flags included.
    mFstParams.tgtWordsAddBackoff = true;
    mFstParams.auxWordsAddBackoff = true;
}

void FstMaker::SetLanguageType(int languageType) {
    const std::lock_guard lock(mMutex);
    mLanguageType = languageType;
}

void FstMaker::SetParameter(const FstParams& params) {
    const std::lock_guard lock(mMutex);
    mFstParams = params;
}

bool FstMaker::OpenChnG2pDict(const std::string& triePath, const std::string& heapPath) {
    // The paths are resolved before the lock is taken, so file lookups do not hold up other calls.
    // If they fail, the trie is not touched.
    const auto paths = ResolveDict(triePath, heapPath, "chn");
    const std::lock_guard lock(mMutex);
    return paths && mTrie.TrieChnOpen(paths->trie, paths->heap);
}

bool FstMaker::OpenEngG2pDict(const std::string& triePath, const std::string& heapPath) {
    const auto paths = ResolveDict(triePath, heapPath, "eng");
    const std::lock_guard lock(mMutex);
    return paths && mTrie.TrieEngOpen(paths->trie, paths->heap);
}

bool FstMaker::CloseChnG2pDict() {
    const std::lock_guard lock(mMutex);
    return mTrie.TrieChnClose();
}

bool FstMaker::CloseEngG2pDict() {
    const std::lock_guard lock(mMutex);
    return mTrie.TrieEngClose();
}

bool FstMaker::ReadPinyinDict(const std::string& path) {
    const std::lock_guard lock(mMutex);
    return mPinyinTables.ReadPinyinDict(path);
}

bool FstMaker::ReadPy2phDict(const std::string& path) {
    const std::lock_guard lock(mMutex);
    return mPinyinTables.ReadPy2phDict(path);
}

bool FstMaker::ReadWhiteListDict(const std::string& path) {
    const std::lock_guard lock(mMutex);
    return mFuzzy.ReadWhiteListDict(path);
}

bool FstMaker::LoadEngG2pModelWfst(const std::string& path) {
    const std::lock_guard lock(mMutex);
    return mFuzzy.LoadEngG2pModelWfst(path);
}

bool FstMaker::ParseBnf(const std::string& path) {
    const std::lock_guard lock(mMutex);
    // The parser is temporary; what it puts into `mBnfResult` later supplies the bigrams and the
    // configuration of a grammar build.
    return BnfParser().ParseBnf(path, mBnfResult);
}

void FstMaker::SetInstructionDict(const std::string& path, const std::vector<std::string>& enrolledWords,
                                  bool dropContaining) {
    const std::string realPath = FileUtil::GetRealPath(path);
    // Returning here leaves `mKwsMode` as it was, so a maker without an instruction dictionary
    // stays a grammar build.
    if (realPath.empty()) {
        ASR_LOGE("ins dict path error");
        return;
    }
    const std::lock_guard lock(mMutex);
    if (!LoadInstructionDict(realPath, enrolledWords, dropContaining, mInstructions)) {
        ASR_LOGE("load ins dict fail");  // The graph then holds the enrolled words alone.
    }
    // Set even if the load failed, because an enrolment must still get a keyword graph. MakeGraph
    // and WriteCfg both choose their form by this flag.
    mKwsMode = true;
}

bool FstMaker::SetTreeModel(const std::string& treePath, const std::string& modelPath, bool treeUnencrypted) {
    std::string realTreePath = FileUtil::GetRealPath(treePath);
    if (realTreePath.empty()) {
        ASR_LOGE("tree path error");
        return false;
    }
    const std::lock_guard lock(mMutex);
    // Already stored when the model check below fails, so a false result must end the setup.
    mTreePath = std::move(realTreePath);
    // Only existence and size are checked. The model itself is read in MakeGraph, and a damaged
    // one shows up there.
    if (!FileUtil::FileExistNotEmpty(modelPath.c_str())) {
        ASR_LOGE("cannot find model or model is empty");
        return false;
    }
    mModelPath = modelPath;
    // Kept for ReadTreeFile, which gets it together with the tree's path when the build starts.
    mTreeUnencrypted = treeUnencrypted;
    return true;
}

void FstMaker::SetTempDir(const std::string& path) {
    std::string realPath = FileUtil::GetRealPath(path);
    // The method has no result, so a bad path shows only in the log. The earlier folder stays in
    // use, and Build checks that it exists.
    if (realPath.empty()) {
        ASR_LOGE("temp dir path error");
        return;
    }
    const std::lock_guard lock(mMutex);
    mTempDir = std::move(realPath);
}

}  // namespace DodazOreduz::Speech::Asr
