/*
 * Runs a graph build for callers that hold only an opaque handle. FstCreate loads the instruction
 * file or the grammar, then the dictionaries and the decision tree, into the FstMaker inside the
 * handle; words and settings are passed straight on to it. FstMake has the maker write into a
 * temporary folder, checks what came out, adds the version record and moves the set into place.
 * One mutex covers these calls for all handles, and FstCancelMake stays outside it so that it can
 * reach a running build.
 */
#include "graph/fst_maker_wrapper.h"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "dodaz_asr/scene.h"
#include "graph/file_commit.h"
#include "graph/fst_maker.h"
#include "graph/fst_utils.h"
#include "utils/file_util.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {

struct FstMakerWrapper {
    FstMaker mMaker;
    // Kept from FstCreate, because the maker asks for it only in MakeFst.
    std::string mPhonesPath;
};

namespace {

using Utils::FileUtil;

constexpr char kLogTag[] = "FstMakerWrapper";
constexpr char kTmpDirName[] = "/tmp/";

// Shared by all handles, so builds behind different handles also wait for each other.
std::mutex gBuildMutex;

bool Exists(const std::string& path) {
    return FileUtil::FileExist(path.c_str());
}

// An encrypted file is replaced by its plain copy, and `res` is changed so that the caller sees
// the path in use. A copy that already exists is taken without decrypting again.
bool SetInstructions(FstMaker& maker, const LexiconInfo& info, ResPathInfo& res) {
    if (info.unencryptedCmd) {
        ASR_LOGI("load unencrypted cmd file");
    } else if (Exists(res.cmdPath) && FstUtils::EnsureDecryptedCopy(res.cmdPath, res.decryptedCmdPath)) {
        res.cmdPath = res.decryptedCmdPath;
        ASR_LOGI("load encrypted cmd file");
    } else {
        return false;
    }
    maker.SetInstructionDict(res.cmdPath, info.mEnrollWords, /*dropContaining=*/true);
    return true;
}

bool SetGrammar(FstMaker& maker, const ResPathInfo& res) {
    return maker.ReadPinyinDict(res.pinyinDictPath) && maker.ReadWhiteListDict(res.whiteListPath) &&
           maker.ParseBnf(res.bnfPath);
}

// The Chinese dictionaries are needed for Chinese only, the English ones for every language. The
// English model may be absent, but one that exists and does not load is a failure.
bool SetDictionaries(FstMaker& maker, int languageType, const ResPathInfo& res) {
    if (languageType == kLanguageChinese &&
        !(maker.OpenChnG2pDict(res.chnTriePath, res.chnHeapPath) && maker.ReadPy2phDict(res.py2phPath))) {
        return false;
    }
    return maker.OpenEngG2pDict(res.engTriePath, res.engHeapPath) &&
           (!Exists(res.engG2pModelPath) || maker.LoadEngG2pModelWfst(res.engG2pModelPath));
}

bool SetFstFiles(FstMakerWrapper& handle, const LexiconInfo& info, ResPathInfo& res) {
    FstMaker& maker = handle.mMaker;
    handle.mPhonesPath = res.phonesPath;
    // Each step runs only if the one before it succeeded, so the first failure ends the loading.
    const bool loaded = (info.mEnroll ? SetInstructions(maker, info, res) : SetGrammar(maker, res)) &&
                        SetDictionaries(maker, info.languageType, res) &&
                        maker.SetTreeModel(res.treePath, info.modelPath, info.unencryptedTree);
    ASR_LOGI("set fst files ret: %{public}d ", loaded ? 1 : 0);
    return loaded;
}

std::vector<FileMove> Moves(const FstPathInfo& tmp, const FstPathInfo& out) {
    std::vector<FileMove> moves = {{tmp.hclgPath, out.hclgPath},
                                   {tmp.wordsPath, out.wordsPath},
                                   {tmp.cfgPath, out.cfgPath},
                                   {tmp.w2pPath, out.w2pPath}};
    if (!out.addrMapPath.empty()) {
        moves.push_back({tmp.addrMapPath, out.addrMapPath});
    }
    return moves;
}

// So that what an earlier build left cannot pass for this build's.
void DeleteFstFiles(const FstPathInfo& tmp) {
    // The result of unlink is not looked at, since in a new folder there is nothing to delete.
    for (const std::string* path : {&tmp.hclgPath, &tmp.wordsPath, &tmp.cfgPath, &tmp.w2pPath, &tmp.addrMapPath}) {
        unlink(path->c_str());
    }
}

// Four files are required. A missing address map gets only a warning, as a set may do without one.
bool CheckFstFiles(const FstPathInfo& tmp) {
    if (!Exists(tmp.hclgPath) || !Exists(tmp.wordsPath) || !Exists(tmp.cfgPath) || !Exists(tmp.w2pPath)) {
        return false;
    }
    if (!Exists(tmp.addrMapPath)) {
        ASR_LOGW("addr map not exist");
    }
    return true;
}

// The decoder refuses a graph without the record, so the files get it before they replace the old ones.
bool FstAddModelVersion(FstMaker& maker, const FstPathInfo& tmp) {
    return maker.AddVersion(tmp.hclgPath, tmp.wordsPath, tmp.cfgPath, tmp.w2pPath);
}

bool MvFstFiles(const FstPathInfo& tmp, const FstPathInfo& out) {
    return CommitFiles(Moves(tmp, out));
}

// Nothing at `out` is touched until the last step, so each early return leaves the old set in use.
bool MakeAndCommit(FstMakerWrapper& handle, const std::string& tmpDir, const FstPathInfo& out) {
    const FstPathInfo tmp = FstPathInfo::InFolder(tmpDir);
    DeleteFstFiles(tmp);
    handle.mMaker.SetTempDir(tmpDir);
    if (!handle.mMaker.MakeFst(handle.mPhonesPath)) {
        ASR_LOGE("make fst fail");
        return false;
    }
    if (!CheckFstFiles(tmp)) {
        ASR_LOGE("check fst files fail");
        return false;
    }
    // The order matters: the move is tried only once the record is in the files.
    if (!FstAddModelVersion(handle.mMaker, tmp) || !MvFstFiles(tmp, out)) {
        ASR_LOGE("commit fst files fail");
        return false;
    }
    return true;
}

}  // namespace

// The caller owns the handle and gives it back through FstRelease. After a failed load the
// half-filled maker is destroyed here.
FstMakerWrapper* FstCreate(const LexiconInfo& info, ResPathInfo& res) {
    ASR_LOGI("create enter");
    const std::lock_guard lock(gBuildMutex);
    auto handle = std::make_unique<FstMakerWrapper>();
    if (!SetFstFiles(*handle, info, res)) {
        ASR_LOGE("set fst files failed");
        return nullptr;
    }
    handle->mMaker.SetLanguageType(info.languageType);
    ASR_LOGI("create finish");
    return handle.release();
}

void FstRelease(FstMakerWrapper* handle) {
    const std::lock_guard lock(gBuildMutex);
    // Declared after the lock, so the maker is destroyed while the mutex is still held. A null
    // handle gives an empty owner and nothing happens.
    const std::unique_ptr<FstMakerWrapper> owner(handle);
    if (owner) {
        owner->mMaker.CloseChnG2pDict();
        owner->mMaker.CloseEngG2pDict();
    }
}

// Call it before FstAddWords: AddWords reads the pause setting as it runs, so a later change does
// not reach words already taken in.
void FstSetParameter(FstMakerWrapper* handle, const FstParams& params) {
    if (handle == nullptr) {
        ASR_LOGE("FstSetParameter FstMaker is nullptr");
        return;
    }
    const std::lock_guard lock(gBuildMutex);
    handle->mMaker.SetParameter(params);
}

bool FstAddWords(FstMakerWrapper* handle, const SlotWordList& slots) {
    const std::lock_guard lock(gBuildMutex);
    return handle != nullptr && handle->mMaker.AddWords(slots);
}

bool FstHasWakeWord(FstMakerWrapper* handle) {
    const std::lock_guard lock(gBuildMutex);
    return handle != nullptr && handle->mMaker.HasWakeWord();
}

int FstGetWordPhoneNum(FstMakerWrapper* handle, const std::string& text) {
    const std::lock_guard lock(gBuildMutex);
    return handle == nullptr ? 0 : static_cast<int>(handle->mMaker.GetWordPhoneNum(text));
}

bool FstMake(FstMakerWrapper* handle, const FstPathInfo& out) {
    ASR_LOGI("make enter");
    const std::lock_guard lock(gBuildMutex);
    if (handle == nullptr) {
        ASR_LOGE("wrapper instance is nullptr");
        return false;
    }
    const size_t slash = out.hclgPath.rfind('/');
    if (slash == std::string::npos) {
        ASR_LOGE("cannot find slash in grammar path");
        return false;
    }
    // "/data/g/HCLG.fst" gives "/data/g/tmp/". Only the last folder is made, so the graph's own
    // folder must exist.
    const std::string tmpDir = out.hclgPath.substr(0, slash) + kTmpDirName;
    if (!FstUtils::EnsurePrivateDir(tmpDir)) {
        ASR_LOGE("create tmp folder fail");
        return false;
    }
    const bool made = MakeAndCommit(*handle, tmpDir, out);
    rmdir(tmpDir.c_str());  // It stays if a failed build left files in it.
    ASR_LOGI("make exit");
    return made;
}

// Takes no lock, because FstMake holds the mutex for the whole build and a cancel would wait until
// it was over.
void FstCancelMake(FstMakerWrapper* handle) {
    if (handle == nullptr) {
        ASR_LOGE("wrapper instance is nullptr");
        return;
    }
    handle->mMaker.CancelMake();
}

}  // namespace DodazOreduz::Speech::Asr
