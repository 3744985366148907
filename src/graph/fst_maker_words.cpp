// Taking in the words of the request, of the grammar and of the instruction dictionary.

#include <algorithm>
#include <utility>

#include "graph/fst_maker.h"
#include "graph/fst_utils.h"
#include "graph/graph_set_files.h"
#include "lexicon/text_lines.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::SubWords;

constexpr char kLogTag[] = "FstMaker";

// Compared with mAllPrnsNum, which sums the phones of the candidates and does not count words.
constexpr int64_t MAX_ALL_PRNS_NUM = 2000000;
constexpr size_t kMaxWordPrns = 100;
constexpr size_t kMaxWordPositions = 100;
// Bytes of UTF-8, not characters: at three bytes for a Chinese character, 60 bytes hold 20 of
// them, and the 30 bytes of an app name hold 10.
constexpr size_t kMaxWordBytes = 60;
constexpr size_t kMaxAppNameBytes = 30;
constexpr char kAppSlot[] = "<App>";

// Readers of the log know these failures by number.
constexpr int kPieceFailure = 388;
constexpr int kWordFailure = 403;
constexpr int kTargetWordFailure = 442;
constexpr int kAuxWordFailure = 450;

// Slots with fewer words get their ids first.
std::vector<const SlotWordList::value_type*> ReorderWords(const SlotWordList& slots) {
    // Pointers into `slots`, so no word list is copied; the result must not outlive the request.
    std::vector<const SlotWordList::value_type*> ordered;
    for (const auto& slot : slots) {
        ordered.push_back(&slot);
    }
    // Slots of 500, 2 and 40 words come out as 2, 40, 500, so if the phone total runs out, the
    // longest lists lose words. Equal sizes keep the request's order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->second.size() < b->second.size(); });
    return ordered;
}

}  // namespace

// Must run before MakeWordId, which gives the slots their roles from what is in the vocabulary by
// then. A word that fails is logged and skipped; an empty request, a cancel or a used-up phone
// total gives false, and words added before that stay in.
bool FstMaker::AddWords(const SlotWordList& slots) {
    const std::lock_guard lock(mMutex);
    if (slots.empty()) {
        ASR_LOGW("empty words");
        return false;
    }
    // MakePronouncer reads this member, so it has to be set before the first word. The steps that
    // add default and dictionary words set it again for their own.
    mInsertSil = mFstParams.tgtWordsInsertSilence;
    const std::vector<std::string>& declared = mBnfResult.slots;
    for (const auto* entry : ReorderWords(slots)) {
        const auto& [slot, words] = *entry;
        if (!mKwsMode && std::find(declared.begin(), declared.end(), slot.name) == declared.end()) {
            ASR_LOGW("add fail, undefined(%{public}s) slot type in bnf", slot.name.c_str());
            continue;
        }
        // Done before the words are tried: a slot that gets here receives no default words in
        // AddBnfDefaultWords, even if its list is empty or its words fail.
        mFilledSlots.insert(slot.name);
        for (const std::string& word : words) {
            // From here on HasWakeWord goes by the vocabulary instead of the instruction file,
            // whether or not this word is accepted.
            mWordsOffered = true;
            if (mCancel) {
                ASR_LOGI("cancel add words");
                return false;
            }
            // AddWord has already refused the word that took the total past the limit; stopping
            // here saves trying the rest.
            if (mAllPrnsNum > MAX_ALL_PRNS_NUM) {
                ASR_LOGI("mAllPrnsNum more than MAX_ALL_PRNS_NUM");
                return false;
            }
            if (!AddWord(word, slot)) {
                ASR_LOGW("AddWord fail");
            }
        }
    }
    return true;
}

// Ask before MakeWordId: AddInstructionDictWords puts its commands into the same slot, where they
// would count as well.
bool FstMaker::HasWakeWord() {
    const std::lock_guard lock(mMutex);
    return mWordsOffered ? !mVocabulary.IdsOfSlot(kEnrollSlot).empty() : !mInstructions.targetCmdWords.empty();
}

// Measures the text as it stands, without CheckWord's cut, and with the pause setting that the
// last step left in mInsertSil.
unsigned FstMaker::GetWordPhoneNum(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    const std::lock_guard lock(mMutex);
    const unsigned count = MakePronouncer().GetMaxPhoneNum(FstUtils::ToUtf16(text));
    ASR_LOGI("phonemes max length: %{public}d", static_cast<int>(count));
    return count;
}

// Made anew for each use, so that it picks up the current mInsertSil.
Pronouncer FstMaker::MakePronouncer() const {
    return {mTrie, mFuzzy, mPinyinTables, {mLanguageType, mInsertSil}};
}

// Cuts the word to length, then pronounces it. The result tells success by being present, not by
// the value of the id. The vocabulary also receives the uncut `word`, as the request's own form of
// what was added.
std::optional<int> FstMaker::AddWord(const std::string& word, const SlotInfo& slot) {
    const std::string text = CheckWord(word, slot.name);
    if (text == GraphToken::kUnknownWord) {
        return mVocabulary.AddUnknownWord();
    }
    // The pieces go in before the whole word, and a piece that fails makes the whole word fail.
    // The id returned below is that of the whole word.
    if (slot.fuzzyMatching && !AddWhiteListPieces(text, word, slot)) {
        ASR_LOGE("add word fail, line %{public}d", kPieceFailure);
        return std::nullopt;
    }
    const SubWords subWords = PronounceableRuns(FstUtils::ToUtf16(text));
    if (subWords.empty()) {
        ASR_LOGE("empty sub words");
        return std::nullopt;
    }
    const std::optional<int> id = AddWord(subWords, word, slot);
    if (!id) {
        ASR_LOGE("add word fail, line %{public}d", kWordFailure);
    }
    return id;
}

bool FstMaker::AddWhiteListPieces(const std::string& text, const std::string& requestWord, const SlotInfo& slot) {
    SubWords pieces;
    mFuzzy.SplitByWhiteListCase(text, pieces);
    // Stops at the first piece that fails; earlier pieces stay in the vocabulary. A piece with
    // nothing pronounceable is passed over, not counted as a failure.
    return std::all_of(pieces.begin(), pieces.end(), [&](const Utils::SubWord& piece) {
        const SubWords subWords = PronounceableRuns(piece.text);
        return subWords.empty() || AddWord(subWords, requestWord, slot);
    });
}

std::optional<int> FstMaker::AddWord(const SubWords& subWords, const std::string& requestWord, const SlotInfo& slot) {
    std::vector<WordPosition> positions;
    if (!MakePronouncer().GetWordSp(subWords, positions)) {
        return std::nullopt;
    }
    // Comes before the count below, so that only the candidates that remain use up the phone
    // total.
    CutPrnsList(positions, kMaxWordPrns);
    for (const WordPosition& position : positions) {
        for (const Candidate& candidate : position) {
            mAllPrnsNum += static_cast<int64_t>(CountPhones(candidate.phones));
        }
    }
    // The phones of the refused word stay in the total, so later words fail here too, and AddWords
    // gives up at its next word.
    if (mAllPrnsNum > MAX_ALL_PRNS_NUM) {
        ASR_LOGE("mAllPrnsNum size is error(%{public}lld)", static_cast<long long>(mAllPrnsNum));
        return std::nullopt;
    }
    if (positions.size() > kMaxWordPositions) {
        ASR_LOGE("prn size is error(%{public}lu)", static_cast<unsigned long>(positions.size()));
        return std::nullopt;
    }

    const std::string word = LinkWords(subWords);
    std::optional<int> id;
    // Without perPrnWords all pronunciations go under the one linked word. With it each goes under
    // its own spelling, and `id` ends as the result of the last one.
    for (const Candidate& prn : GetMixPrns(positions)) {
        id = mVocabulary.AddPronunciation(slot.perPrnWords ? prn.spelling : word, prn.phones, requestWord, slot.name);
    }
    if (!id) {
        ASR_LOGE("cannot gen pronunciation for this word");
    }
    return id;
}

// An over-long word loses English words whole, and anything else character by character.
std::string FstMaker::CheckWord(const std::string& word, const std::string& slot) const {
    const size_t limit = slot == kAppSlot ? kMaxAppNameBytes : kMaxWordBytes;
    if (word.size() <= limit) {
        return word;
    }
    ASR_LOGI("word length is too long: %{public}lu", static_cast<unsigned long>(word.size()));
    std::string text = word;
    // Drops from the last space on until the text fits. A text without spaces leaves the loop
    // still too long, and CutToFit shortens it.
    while (text.size() > limit && text.rfind(' ') != std::string::npos) {
        text.resize(text.rfind(' '));
    }
    // The first dropped piece comes back if it is no English dictionary word, to be cut by
    // character. For an app name of 24 bytes, a space and nine Chinese characters, the loop leaves
    // 24 bytes; the piece makes it 52 again, and CutToFit stops at 28, which keeps one character.
    if (text.size() < limit) {
        const std::vector<std::string> dropped = Utils::Pieces(word.substr(text.size()), " ");
        if (!dropped.empty() && !mTrie.TrieEngWordExist(Utils::ToLower(dropped.front()))) {
            text += " " + dropped.front();
        }
    }
    return FstUtils::CutToFit(text, limit);
}

// Adds the grammar's default words, then sorts the ids of every slot into targets and others.
// False, which ends the build, only if the grammar has no default words or no sentence rules; a
// bad line or word is just logged.
bool FstMaker::AddBnfDefaultWords() {
    if (mBnfResult.defaultWords.empty() || mBnfResult.sentenceRules.empty()) {
        return false;
    }
    // Only a slot with default words can hold targets: if it is a sentence by itself, or if the request fills it.
    std::set<std::string> targetSlots;
    std::vector<std::pair<std::string, std::string>> targetWords;
    std::vector<std::pair<std::string, std::string>> auxWords;
    for (const std::string& line : mBnfResult.defaultWords) {
        const std::vector<std::string> fields = Utils::Pieces(line, " ");
        if (fields.size() != 3) {
            ASR_LOGW("default words format not correct");
            continue;
        }
        const std::string& slot = fields[0];
        if (mFilledSlots.count(slot) != 0) {
            targetSlots.insert(slot);  // The request's words replace the defaults.
        } else if (mBnfResult.sentenceRules.count(slot) != 0) {
            targetSlots.insert(slot);
            targetWords.emplace_back(slot, fields[1]);
        } else {
            auxWords.emplace_back(slot, fields[1]);
        }
    }

    // The words were first gathered in two lists because each kind has its own pause setting, and
    // AddWord reads it from mInsertSil.
    mInsertSil = mFstParams.tgtWordsInsertSilence;
    for (const auto& [slot, word] : targetWords) {
        if (!AddWord(word, {slot})) {
            ASR_LOGW("add targetword fail, line %{public}d", kTargetWordFailure);
        }
    }
    mInsertSil = mFstParams.auxWordsInsertSilence;
    for (const auto& [slot, word] : auxWords) {
        if (!AddWord(word, {slot})) {
            ASR_LOGW("add auxword fail, line %{public}d", kAuxWordFailure);
        }
    }

    // Goes through the whole vocabulary, so words from the request get their role here too. A slot
    // filled by the request but without default words counts as auxiliary.
    for (const auto& [slot, ids] : mVocabulary.SlotWordIds()) {
        WordIdSet& role = targetSlots.count(slot) != 0 ? mSlotRoles.tgtWordIds : mSlotRoles.auxWordIds;
        role.insert(ids.begin(), ids.end());
    }
    return true;
}

void FstMaker::AddInstructionDictWords() {
    KeywordRoles& roles = mKeywordRoles;
    // At this point the vocabulary holds only what AddWords took in, so these ids are the enrolled
    // words. Later the loop would pick up commands and "<s>" as well.
    for (int id = kTgtWordsStartId; id < mVocabulary.Size(); ++id) {
        roles.tgtWordIds.insert(id);
    }
    roles.otherIds = roles.tgtWordIds;
    roles.otherIds.erase(mVocabulary.Id(GraphToken::kUnknownWord));

    mInsertSil = false;
    const auto add = [&](const std::string& word, WordIdSet& role) {
        const std::optional<int> id = AddWord(word, {kEnrollSlot});
        if (id) {
            role.insert(*id);
            // An enrolled word that is also a command keeps only the command's role in the
            // grammar.
            roles.otherIds.erase(*id);
        }
        return id;
    };
    for (const std::string& word : mInstructions.soloCmdWords) {
        const std::optional<int> id = add(word, roles.soloIds);
        if (!id) {
            ASR_LOGW("add solo cmds word:%{public}s failed", word.c_str());
        } else if (mInstructions.targetCmdWords.count(word) != 0) {
            roles.tgtWordIds.insert(*id);
        }
    }
    // Taken between the solo words and the prefix words on purpose: with 3 enrolled words and 2
    // new solo words it is 5, however many prefix and suffix words follow.
    roles.numTgtWords = mVocabulary.Size() - kTgtWordsStartId;
    for (const std::string& word : mInstructions.prefixCmdWords) {
        if (!add(word, roles.prefixIds)) {
            ASR_LOGW("add pre cmds word failed");
        }
    }
    for (const std::string& word : mInstructions.suffixCmdWords) {
        if (!add(word, roles.suffixIds)) {
            ASR_LOGW("add sfx cmds word failed");
        }
    }
}

// Completes the vocabulary and writes it out. The symbols come last, after the roles are given
// out, so that none of them is taken for a word; MakeFstG looks up their ids, so it can run only
// after this.
bool FstMaker::MakeWordId() {
    if (mKwsMode) {
        AddInstructionDictWords();
    } else if (!AddBnfDefaultWords()) {
        ASR_LOGE("addBnfDefaultWords failure");
        return false;
    }
    mVocabulary.AddUnknownWord();
    for (const char* symbol : {GraphToken::kBackoff, GraphToken::kSentenceStart, GraphToken::kSentenceEnd}) {
        mVocabulary.AssignWordId(symbol, GraphToken::kNoSlot);
    }
    return WriteFile(ResName::kWords, FormatWordTable(mVocabulary), "MakeWordId cannot open");
}

}  // namespace DodazOreduz::Speech::Asr
