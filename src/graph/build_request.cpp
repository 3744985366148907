/*
 * Turns one LexiconInfo into the four inputs of a graph build: resource paths, parameters, words
 * and output paths. Each public function branches on `mEnroll` by itself, so the four answers
 * agree only if the same unchanged request goes to all of them. Enrolment paths take their names
 * from WakeupConf, whose settings are shared by the process, while grammar paths depend on the
 * scene's folder. PrepareWords needs a setting that GetParameter returns, so the parameters come
 * first. The optional results report failure as nullopt; GetResPath and GetParameter fall back to
 * empty or default values.
 */
#include "graph/build_request.h"

#include <json/value.h>

#include <utility>

#include "config/kws_param_keys.h"
#include "config/local_asr_engine_params.h"
#include "dodaz_asr/scene.h"
#include "graph/fst_utils.h"
#include "utils/file_util.h"
#include "utils/json_utils.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/scene_tables.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::JsonUtils;
using Wakeup::WakeupConf;

constexpr char kLogTag[] = "FstMakeImpl";
constexpr char kEngG2pModel[] = "/g2p.eng.mdl";
// The largest accepted count: a slot of 99,999 words passes and one of 100,000 is refused.
constexpr Json::ArrayIndex kMaxSlotWords = 99999;

ResPathInfo GetGrammarResPath(const LexiconInfo& info) {
    const std::string sceneFolder = SceneFolder(info.mScene);
    if (sceneFolder.empty()) {
        ASR_LOGE("scenario type not matched");
        return {};
    }
    // The dictionaries are common to all scenes; only `bnfPath` below depends on the scene's
    // folder.
    const std::string dictDir = info.mResPath + ResName::kDictDir;
    ResPathInfo res;
    res.chnTriePath = dictDir + "/chn-darts.dic";
    res.chnHeapPath = dictDir + "/chn_heap";
    res.py2phPath = dictDir + "/pinyin2cmu";
    res.treePath = dictDir + "/tree";
    res.phonesPath = dictDir + ResName::kPhones;
    res.engTriePath = dictDir + "/eng-darts.dic";
    res.engHeapPath = dictDir + "/eng_heap";
    res.pinyinDictPath = dictDir + "/pinyin.dict";
    res.whiteListPath = dictDir + "/whitelist";
    res.engG2pModelPath = dictDir + kEngG2pModel;
    res.bnfPath = info.mResPath + ResName::kFstDir + sceneFolder + ResName::kGrammar;
    return res;
}

// English resources share one tree and phone table, two folders up.
void GetTreePhonePath(const LexiconInfo& info, ResPathInfo& res) {
    std::string folder = info.mResPath;
    if (info.languageType == kLanguageEnglish) {
        folder = Utils::FileUtil::GetParentDirName(Utils::FileUtil::GetParentDirName(folder)) + ResName::kDictDir;
    }
    res.treePath = folder + WakeupConf::GetTree();
    res.phonesPath = folder + WakeupConf::GetPhones();
}

ResPathInfo GetEnrollResPath(const LexiconInfo& info) {
    // Both switches must come before the getters below and those in GetTreePhonePath, because
    // these ask WakeupConf for the names. A request without the flags does not switch them off, so
    // it gets the names that an earlier request chose.
    if (info.usePackedNames) {
        WakeupConf::SetConf(true);
    }
    if (info.useExtNames) {
        WakeupConf::SetNodesExt(true);
    }
    ResPathInfo res;
    // The command file gets two candidate paths, this one under the decryption root and `cmdPath`
    // in the resource folder. Neither is checked for existence here.
    res.decryptedCmdPath = info.decryptRootPath + ResName::kDecryptDir + info.cmdFileName;
    res.chnTriePath = info.mResPath + WakeupConf::GetChnTrie();
    res.chnHeapPath = info.mResPath + WakeupConf::GetChnHeap();
    res.py2phPath = info.mResPath + WakeupConf::GetPinYinDict();
    res.engTriePath = info.mResPath + WakeupConf::GetEngTrie();
    res.engHeapPath = info.mResPath + WakeupConf::GetEngHeap();
    res.engG2pModelPath = info.mResPath + kEngG2pModel;
    res.cmdPath = info.mResPath + info.cmdFileName;
    GetTreePhonePath(info, res);
    return res;
}

// Null counts as absent, so a request may leave out either section. Other types must be stopped
// here, since getMemberNames accepts only an object or null.
bool IsObjectOrAbsent(const Json::Value& value) {
    return value.isObject() || value.isNull();
}

// A scalar in the place of the array stands for no words; a number or boolean in it, for its text.
bool ReadSlotWords(const Json::Value& array, std::vector<std::string>& words) {
    // An object needs its own test: JsonCpp would iterate over its member values, and they would
    // pass for words. A scalar or null has size 0 and so adds nothing.
    if (array.isObject() || array.size() > kMaxSlotWords) {
        return false;
    }
    for (const Json::Value& word : array) {
        // asString cannot convert an object or array, so these are refused first. A null element
        // becomes an empty word. Words read before a failure stay in `words`, but PrepareWords
        // then discards the whole list.
        if (word.isObject() || word.isArray()) {
            return false;
        }
        words.push_back(word.asString());
    }
    return true;
}

bool ReadSlots(const Json::Value& request, bool perPrnWords, SlotWordList& slots) {
    const Json::Value& lexicon = JsonUtils::Member(request, ParamKey::kLexicon);
    const Json::Value& attributes = JsonUtils::Member(request, ParamKey::kLexiconAttr);
    if (!IsObjectOrAbsent(request) || !IsObjectOrAbsent(lexicon) || !IsObjectOrAbsent(attributes)) {
        return false;
    }
    for (const std::string& name : lexicon.getMemberNames()) {
        const Json::Value& fuzzy =
            JsonUtils::Member(JsonUtils::Member(attributes, name), ParamKey::kSupportFuzzyMatching);
        // Fuzzy matching needs a JSON boolean: `true` turns it on, while 1 or "true" leaves it
        // off. The slot is added before its words are read, so a name with an empty array still
        // yields a slot.
        slots.push_back({{name, fuzzy.isBool() && fuzzy.asBool(), perPrnWords}, {}});
        if (!ReadSlotWords(lexicon[name], slots.back().second)) {
            return false;
        }
    }
    return true;
}

std::optional<FstPathInfo> GetGrammarFstPath(const LexiconInfo& info) {
    const std::string folder = info.mLexiconPath + SceneFolder(info.mScene);
    if (!FstUtils::EnsurePrivateDir(folder)) {
        ASR_LOGE("create lexicon folder for scenario %{public}d fail", info.mScene);
        return std::nullopt;
    }
    return FstPathInfo::InFolder(folder);
}

std::optional<FstPathInfo> GetEnrollFstPath(const LexiconInfo& info) {
    // Scenes numbered above this constant choose their graph set by scene and update index
    // together, so the index must be valid before it is used. For the other scenes the scene alone
    // decides, and a bad index does no harm.
    const bool byUpdateIndex = info.mScene > kSceneWakeupCompositeE2E;
    if (byUpdateIndex && !IsValidUpdateIndex(info.mUpdateIndex)) {
        ASR_LOGE("make fst get fstidx failed");
        return std::nullopt;
    }
    const int listIndex =
        byUpdateIndex ? UpdateKwsFstListIdx(info.mScene, info.mUpdateIndex) : GetKwsFstListIdx(info.mScene);
    // The folder is made only after the index has passed, so a refused request creates nothing.
    if (!FstUtils::EnsurePrivateDir(info.mLexiconPath)) {
        ASR_LOGE("create ap fst folder failed");
        return std::nullopt;
    }
    return FstPathInfo::OfKwsSet(info.mLexiconPath, listIndex);
}

}  // namespace

ResPathInfo GetResPath(const LexiconInfo& info) {
    return info.mEnroll ? GetEnrollResPath(info) : GetGrammarResPath(info);
}

FstParams GetParameter(const LexiconInfo& info) {
    FstParams params;
    if (info.mEnroll) {
        // An enrolment reads no scene configuration; the fields not set here keep the defaults of
        // FstParams.
        params.tgtWordsInsertSilence = info.enrollInsertSilence;
        params.contextWidth = info.contextWidth;
        params.centralPosition = info.centralPosition;
        return params;
    }
    LocalAsrEngineParams config;
    // A failed load does not stop the build, which goes on with the defaults.
    if (!config.LoadParams(info.mScene, info.mResPath, /*user=*/false)) {
        ASR_LOGE("makeFst, load engine params fail, use default");
        return params;
    }
    params.tgtWordsAddBackoff = config.tgt_words_add_backoff;
    params.auxWordsAddBackoff = config.aux_words_add_backoff;
    params.tgtWordsIsUsr = config.tgt_words_is_usr;
    params.auxWordsIsUsr = config.aux_words_is_usr;
    params.tgtWordsInsertSilence = config.tgt_words_insert_silence;
    params.auxWordsInsertSilence = config.aux_words_insert_silence;
    // These two are fixed, not configured. They are set only after a successful load, so the
    // fallback above does not have them.
    params.soloWordsAddBackoff = true;
    params.usrWordsAddBackoff = true;
    params.conv2Pinyin = config.conv2pinyin_enable_;
    return params;
}

std::optional<SlotWordList> PrepareWords(const LexiconInfo& info, bool perPrnWords) {
    // All enrolled words share one slot. The caller's `perPrnWords` and `mUpdateText` play no part
    // here.
    if (info.mEnroll) {
        return SlotWordList{{{kEnrollSlot, /*fuzzyMatching=*/false, /*perPrnWords=*/true}, info.mEnrollWords}};
    }
    SlotWordList slots;
    Json::Value request;
    // Empty text skips parsing and gives an empty list, which is a success and differs from
    // nullopt. ReadSlots runs only on text that parsed.
    if (!info.mUpdateText.empty() &&
        !(Utils::StringUtil::ParseJsonStr(info.mUpdateText, request) && ReadSlots(request, perPrnWords, slots))) {
        ASR_LOGE("parse lexicon failed");
        return std::nullopt;
    }
    return slots;
}

std::optional<FstPathInfo> GetFstPath(const LexiconInfo& info) {
    return info.mEnroll ? GetEnrollFstPath(info) : GetGrammarFstPath(info);
}

}  // namespace DodazOreduz::Speech::Asr
