// The job's command list and dictionary.

#include <algorithm>
#include <sstream>

#include "graph/fst_utils.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "pruner/acoustic_pruner.h"
#include "pruner/text_input.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Asr;
using Speech::Utils::FileUtil;
using Speech::Utils::WriteFileAtomically;
using Wakeup::WakeupConf;

constexpr char kLogTag[] = "AcousticPruner";
// The leading slash is part of the name because the work path is joined to it without a separator.
constexpr char kChnG2pText[] = "/g2p.complete";
constexpr char kEngG2pText[] = "/g2p.eng";
constexpr char kG2pMissing[] = "g2p_path not exist";

// Shorter phrases get no solo words.
constexpr size_t kMinSoloPhraseLength = 3;

}  // namespace

// Runs after the job's words are added, since front() needs at least one. A first phrase that is
// too short leaves soloWords as it was; otherwise the words come from the configuration, or from
// the fallback when no list can be had there.
void AcousticPruner::AddSoloWords() {
    const std::string& first = mJob.words.front();
    if (first.size() < kMinSoloPhraseLength) {
        ASR_LOGE("wakeup words is empty, or size error");
        return;
    }
    // The check above counts bytes, this one UTF-16 units. Two Chinese characters, six bytes in
    // UTF-8, pass the first and stop here because 2 < 3.
    if (FstUtils::ToUtf16(first).size() < kMinSoloPhraseLength) {
        return;
    }
    const Words fallback = mJob.options.IsEnglish() ? Words() : Words{kFallbackSoloWord};
    // The fallback replaces only a missing result; a list that is found but empty is kept.
    mJob.soloWords = ReadConfWords(WakeupConf::GetPhraseSoloWords(), "solo_words").value_or(fallback);
}

// The lookup takes the job's last word, so the job must hold one. An unreadable file gives
// nullopt, on which AddSoloWords turns to its fallback and ReadBgWords to the plain list.
std::optional<Words> AcousticPruner::ReadConfWords(const std::string& name, const std::string& key) const {
    const auto json = FileUtil::ReadFile(mJob.resPath + name);
    if (!json) {
        ASR_LOGI("GetConfWords:open conf file fail");
        return std::nullopt;
    }
    // With wakeupType set, "solo_words" is looked up as "solo_words_stand".
    return GetConfWords(*json, mJob.words.back(), mJob.options.wakeupType ? key + "_stand" : key);
}

// The configuration takes precedence, and even an empty list from it ends the search. The file at
// listPath is parsed as it stands, so it must be plain text, which is what CheckBgWordsFile
// provides.
std::optional<Words> AcousticPruner::ReadBgWords(const std::string& listPath) const {
    if (auto words = ReadConfWords(WakeupConf::GetPhraseBgWords(), "bg_words")) {
        return words;
    }
    const auto list = FileUtil::ReadFile(listPath);
    if (!list) {
        ASR_LOGE("fail to open bg words file");
        return std::nullopt;
    }
    return ParseWordList(*list);
}

// The path of the background list as plain text.
std::optional<std::string> AcousticPruner::CheckBgWordsFile() const {
    const bool proper = mJob.options.wakeupType;
    ASR_LOGI("%{public}s", proper ? "Use standard FST_PROPER_BG_WORDS" : "Use normal FST_BG_WORDS");
    const std::string name = proper ? WakeupConf::GetBgWordsListProper() : WakeupConf::GetBgWordsList();
    // The plain path is returned without a look at the disk, so a missing file shows only when
    // ReadBgWords opens it. An encrypted list is checked and decrypted at once.
    if (!ListsAreEncrypted()) {
        ASR_LOGI("load unencrypted bg word file");
        return mJob.resPath + name;
    }
    auto path = DecryptedCopy(name, "mBgWordsPath not exist");
    if (path) {
        ASR_LOGI("load encrypted bg word file");
    }
    return path;
}

// Gives the path of the decrypted copy below the work directory, or nullopt if the source is
// absent or decryption fails. The message is only logged, so that each caller can name what was
// absent.
std::optional<std::string> AcousticPruner::DecryptedCopy(const std::string& name, const char* missingMessage) const {
    const std::string source = mJob.resPath + name;
    if (!FileUtil::FileExist(source.c_str())) {
        ASR_LOGE("%{public}s", missingMessage);
        return std::nullopt;
    }
    std::string copy = mWorkPath + ResName::kDecryptDir + name;
    if (!FstUtils::EnsureDecryptedCopy(source, copy)) {
        ASR_LOGE("decrypt %{public}s failed", name.c_str());
        return std::nullopt;
    }
    return copy;
}

bool AcousticPruner::MakeCmdList(bool withBgWords) const {
    ASR_LOGI("%{public}s enter", __func__);
    // The path is resolved even when withBgWords is false, so an encrypted list that is absent or
    // cannot be decrypted fails the command list in either case.
    const auto listPath = CheckBgWordsFile();
    if (!listPath) {
        return false;
    }
    // Without background words this holds an empty list rather than nullopt, so the test below
    // fails only when reading did.
    const std::optional<Words> bgWords = withBgWords ? ReadBgWords(*listPath) : Words();
    if (!bgWords) {
        return false;
    }
    if (!WriteFileAtomically(mWorkPath + kCmdList, FormatCmdList(mJob.words, mJob.soloWords, *bgWords))) {
        ASR_LOGE("fail to open cmd");
        return false;
    }
    return true;
}

bool AcousticPruner::CreateDict() const {
    if (!(mJob.options.IsEnglish() ? CreateEngDict() : CreateChnDict())) {
        ASR_LOGE("pre purne make chn_dict failed");
        return false;
    }
    return true;
}

// Merges the job's own words with the lines of the G2P list into one text in the work directory,
// from which ChnDictMaker then builds the dictionary. The job's words, pinyins and solo words must
// be set before.
bool AcousticPruner::CreateChnDict() const {
    const std::string name = mJob.options.wakeupType ? WakeupConf::GetG2PTxtProper() : WakeupConf::GetG2PTxt();
    const auto g2pPath = ListsAreEncrypted() ? DecryptedCopy(name, kG2pMissing) : mJob.resPath + name;
    if (!g2pPath) {
        ASR_LOGE("Check G2p File failed");
        return false;
    }
    ASR_LOGI("%{public}s enter", __func__);
    const auto g2p = FileUtil::ReadFile(*g2pPath);
    if (!g2p) {
        ASR_LOGE("open chn g2p dict or g2p file failed");
        return false;
    }
    const auto g2pLines = LinesOf(*g2p);
    if (!g2pLines) {
        ASR_LOGW("Create Chn Dict, line num invalid");
        return false;
    }

    WordMap pinyins;
    // Words and pinyins are paired by index up to the shorter list: with three words and two
    // pinyins, the third word gets no entry.
    for (size_t i = 0; i < std::min(mJob.words.size(), mJob.pinyins.size()); ++i) {
        pinyins.emplace(mJob.words[i], mJob.pinyins[i]);
    }
    std::ostringstream text;
    ChnDictMaker::WriteChnG2pDict(text, GetWordsForChnDict(pinyins), mJob.soloWords, *g2pLines);
    const std::string path = mWorkPath + kChnG2pText;
    // The text must be on disk before BuildG2pDict is given its path; the short circuit skips the
    // build when writing failed.
    if (!WriteFileAtomically(path, text.str()) ||
        !ChnDictMaker().BuildG2pDict(path, mJob.resPath + WakeupConf::GetPinYinDict(), mWorkPath)) {
        ASR_LOGE("open chn g2p dict file failed");
        return false;
    }
    ASR_LOGI("%{public}s exit", __func__);
    return true;
}

// Works like CreateChnDict, but spells each word from its phone ids. One word whose ids cannot be
// spelled fails the whole dictionary.
bool AcousticPruner::CreateEngDict() const {
    WordMap pronunciations;
    for (size_t i = 0; i < std::min(mJob.words.size(), mJob.phoneIds.size()); ++i) {
        const auto phones = SpellPhones(mJob.phoneIds[i], mJob.id2Phone);
        if (!phones) {
            return false;
        }
        pronunciations.emplace(mJob.words[i], *phones);
    }
    std::vector<std::string> wordLines;
    for (const auto& [word, phones] : pronunciations) {
        // emplace_back returns the new string, so the chain completes it in place as word, tab,
        // phones.
        wordLines.emplace_back(word).append("\t").append(phones);
    }

    // Like the tree, this list is encrypted under the plain names too.
    const std::string name = WakeupConf::GetG2PTxtProper();
    // The choice hangs on the feature alone and not on ListsAreEncrypted, and the list's name does
    // not depend on wakeupType, unlike in CreateChnDict.
    const bool plain = mJob.options.features[kFeaturePlainResources];
    const auto g2pPath = plain ? mJob.resPath + name : DecryptedCopy(name, kG2pMissing);
    if (!g2pPath) {
        return false;
    }
    ASR_LOGI("load %{public}s g2p proper", plain ? "unencrypted" : "encrypted");
    const auto g2p = FileUtil::ReadFile(*g2pPath);
    if (!g2p) {
        ASR_LOGE("open eng_g2p_dict file failed or open g2p file failed");
        return false;
    }
    const auto g2pLines = LinesOf(*g2p);
    if (!g2pLines) {
        ASR_LOGW("Create Eng Dict, line num invalid");
        return false;
    }

    std::ostringstream text;
    EngDictMaker::WriteEngG2pDict(text, wordLines, *g2pLines);
    const std::string path = mWorkPath + kEngG2pText;
    if (!WriteFileAtomically(path, text.str()) || !EngDictMaker().BuildEngG2pDict(path, mWorkPath)) {
        ASR_LOGE("build eng_g2p_dict file failed");
        return false;
    }
    return true;
}

}  // namespace DodazOreduz::Asr
