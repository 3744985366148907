/*
 * Decides whether a wakeup heard by several decoders counts, by combining the end-to-end decoder's
 * records with the conformer's. Each message is parsed into channel records, which are gathered in
 * `mDecoderResults` by decoder type. Once all decoders are in sync, a fixed sequence of rules
 * picks a winner or rejects the wakeup, a listener is told of a success, and the state is cleared
 * for the next cycle. Records that are reports leave this path early and are handled on their own.
 */
#include "composite/conformer_merger.h"

#include <json/value.h>

#include <algorithm>

#include "decoder/asr_decoder_listener.h"
#include "decoder/decoder_type.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MxcDecoderComposite";
// Stands for "do not compare the word" in ConformerWakeupProcess.
constexpr std::string_view kAnyWord;

bool Wakes(const ChannelRecognizedResult& record) {
    return record.resultType == ResultType::kWakeup || record.resultType == ResultType::kShortWordsWakeup;
}

// An intercept wakes nothing, but it must be stored like a wakeup so that E2EWakeupProcess can
// find it and veto.
bool OpensCycle(const ChannelRecognizedResult& record) {
    return Wakes(record) || record.resultType == ResultType::kInterceptE2EWakeup;
}

bool IsReport(const ChannelRecognizedResult& record) {
    return record.resultType == ResultType::kReport;
}

}  // namespace

void ConformerMerger::HandleWhatResultMsg(const Utils::Message& message) {
    Json::Value json;
    if (!Utils::StringUtil::ParseJsonStr(message.mText, json)) {
        ASR_LOGW("what result msg is invalid");
        return;
    }
    if (ReportDirectly(message, json)) {
        return;
    }
    // Both values default to ones that are rejected below, so a message lacking either is dropped
    // before it can touch the sync state.
    const uint32_t decoderId = json.get(ResultKey::kDecoderId, kNoDecoderId).asUInt();
    const uint32_t chunks = json.get(ResultKey::kDecoderTrunkCntDecoded, 0).asUInt();
    if (decoderId == kNoDecoderId || chunks == 0) {
        ASR_LOGE("handle what result msg, params is invalid, %{public}u, %{public}u", decoderId, chunks);
        return;
    }
    HandleE2EAndConformerComposite(json, decoderId, chunks);
    // The composite step returns nothing, so this check runs even if that step rejected the
    // message.
    if (AllSynced()) {
        CallbackResult(message);
    }
}

void ConformerMerger::HandleE2EAndConformerComposite(const Json::Value& json, uint32_t decoderId, uint32_t chunks) {
    Records records;
    if (!ParseRecognizeResult(json, decoderId, records)) {
        ASR_LOGE("handle e2e and conformer composite, parse failed, %{public}u, %{public}u", decoderId, chunks);
        return;
    }
    // One report diverts the whole message: the first is handled, and any wakeup records beside it
    // are not stored.
    if (const auto report = std::find_if(records.begin(), records.end(), IsReport); report != records.end()) {
        HandleReportResultMsg(*report);
        ASR_LOGI("handle e2e and conformer composite, report, %{public}u, %{public}u", decoderId, chunks);
        return;
    }
    // An empty batch ends here too, as none_of is true for no records.
    if (std::none_of(records.begin(), records.end(), OpensCycle)) {
        ASR_LOGE("handle e2e and conformer composite, no wakeup result, %{public}u, %{public}u", decoderId, chunks);
        return;
    }
    const int type = GetDecoderTypeByDecoderId(decoderId);
    if (type == kNoDecoderType) {
        ASR_LOGE("handle e2e and conformer composite, decoder type is invalid, %{public}u", decoderId);
        return;
    }

    // State changes only from here on, after all the checks, so a rejected message leaves no
    // half-made entry. The chunk count is recorded once for the message, under channel 0, whatever
    // channels its records name.
    mIsWakeup = true;
    SetSyncChunkNum(chunks, decoderId, /*channel=*/0, /*isBatch=*/true);
    UpdateDecoderRecognizeResult(type, records);
    ASR_LOGI("handle e2e and conformer composite, cmpl: %{public}u, %{public}u", decoderId, chunks);
}

// A type's first result is kept whole, even if it names a channel twice.
void ConformerMerger::UpdateDecoderRecognizeResult(int decoderType, const Records& records) {
    // try_emplace copies the records only if the type has no entry yet. Otherwise the stored list
    // stays and each new record is merged into it, so two decoders of one type share an entry.
    if (const auto [entry, isFirst] = mDecoderResults.try_emplace(decoderType, records); !isFirst) {
        for (const ChannelRecognizedResult& record : records) {
            KeepBestOfChannel(entry->second, record);
        }
    }
}

bool ConformerMerger::ParseRecognizeResult(const Json::Value& json, uint32_t decoderId, Records& records) const {
    if (json.isMember(ResultKey::kBatchNum)) {
        if (!ParseBatchRecognizeResult(json, decoderId, records)) {
            return false;
        }
    } else {
        // The id is set before parsing because ParseChannelInfo logs it but does not read it from
        // the JSON.
        records.emplace_back().decoderId = decoderId;
        if (!ParseChannelInfo(json, mContext.channelSlotNum, records.back())) {
            ASR_LOGE("parse recognize result, parse channel info failed");
            return false;
        }
    }
    ASR_LOGI("parse recognize result succ");
    return true;
}

// One bad item fails the batch. The records parsed before it remain in `records`, so the caller
// must discard the list on false.
bool ConformerMerger::ParseBatchRecognizeResult(const Json::Value& json, uint32_t decoderId, Records& records) const {
    const int count = json[ResultKey::kBatchNum].asInt();
    const Json::Value& items = json[ResultKey::kBatchResultInfo];
    // Compared as 64-bit signed values, so a count of -1 cannot match a large unsigned size. A
    // count of 0 passes only with an empty array present.
    if (!items.isArray() || int64_t{items.size()} != count) {
        ASR_LOGE("parse batch recognize result, batch result info is invalid, %{public}d", count);
        return false;
    }
    for (const Json::Value& item : items) {
        records.emplace_back().decoderId = decoderId;
        if (!ParseChannelInfo(item, mContext.channelSlotNum, records.back())) {
            ASR_LOGE("parse batch recognize result, parse channel info failed");
            return false;
        }
    }
    ASR_LOGI("parse batch recognize result succ");
    return true;
}

void ConformerMerger::CallbackResult(const Utils::Message& /*message*/) {
    // The result must be built before the reset, which drops the records it came from. The reset
    // also follows a rejection, or old records would mix into the next cycle.
    if (ApplyRules()) {
        mContext.notify({kAsrEventResult, 0, 0, BuildResult()});
    }
    ResetResult();
}

// The first matching rule ends the search. That matters because a match already appends to
// `mChannelResults` through Choose, and a second one would append again.
bool ConformerMerger::ApplyRules() {
    const std::string ownWord = mContext.selfDefWakeupWord();
    // Without the test for empty, an unset own word would equal `kAnyWord` and let any conformer
    // wakeup through here, ahead of the mistake check.
    if ((!ownWord.empty() && ConformerWakeupProcess("self words", ownWord, ResultType::kWakeup)) ||
        ConformerWakeupProcess("target", WakeWord::kDefault, ResultType::kWakeup) ||
        ConformerWakeupProcess("short", kAnyWord, ResultType::kShortWordsWakeup)) {
        return true;
    }
    // Once the end-to-end decoder reports a wakeup, its verdict is final: if it is vetoed, the
    // "fix" rule is not tried.
    if (Has(kDecoderE2E, ResultType::kWakeup)) {
        return E2EWakeupProcess();
    }
    // Must precede the "fix" rule, which accepts any word. One mistaken word on any channel blocks
    // the wakeup, even if another channel holds a different word.
    if (ConformerMistakeWakeupProcess()) {
        ASR_LOGE("composite wakeup, conformer mistake wakeup, no need wakeup");
        return false;
    }
    if (ConformerWakeupProcess("fix", kAnyWord, ResultType::kWakeup)) {
        return true;
    }
    ASR_LOGE("composite wakeup, no valid wakeup info");
    return false;
}

// Among the conformer's records the lowest channel wins, whatever the scores.
bool ConformerMerger::ConformerWakeupProcess(const char* rule, std::string_view word, std::string_view resultType) {
    const ChannelRecognizedResult* best = nullptr;
    for (const ChannelRecognizedResult& record : RecordsOf(kDecoderConformer)) {
        const bool fits = record.resultType == resultType && (word == kAnyWord || record.word == word);
        // The strict comparison keeps the earlier record when a channel appears twice. Channel 1
        // with score 0.3 beats channel 2 with 0.9.
        if (fits && (best == nullptr || record.channel < best->channel)) {
            best = &record;
        }
    }
    if (best != nullptr) {
        Choose(rule, kDecoderConformer, *best);
    }
    return best != nullptr;
}

// Called only when the end-to-end decoder has a wakeup record, so the list searched below is not
// empty. The conformer can veto in two ways: by an intercept record or by a wakeup on a mistaken
// word.
bool ConformerMerger::E2EWakeupProcess() {
    if (CheckConformerIntercepE2EWakeup()) {
        ASR_LOGE("e2e wakeup failed, conformer contain intercept info");
        return false;
    }
    if (CheckMistakeRecognized()) {
        ASR_LOGE("e2e wakeup failed, conformer contain mistake wakeup words");
        return false;
    }
    const Records& records = RecordsOf(kDecoderE2E);
    // Pairs compare the flag first, so a wakeup scoring 0.4 outranks a record of another type
    // scoring 0.9. Among wakeups the score decides, and the first wins a tie.
    const auto rank = [](const ChannelRecognizedResult& record) {
        return std::pair(record.resultType == ResultType::kWakeup, record.score);
    };
    const auto byRank = [&](const auto& a, const auto& b) { return rank(a) < rank(b); };
    Choose("e2e", kDecoderE2E, *std::max_element(records.begin(), records.end(), byRank));
    return true;
}

void ConformerMerger::Choose(const char* rule, int decoderType, const ChannelRecognizedResult& record) {
    mHighestResult = record;
    UpdateCompositeRecognizeResult(decoderType);
    ASR_LOGI("composite wakeup, %{public}s wakeup succ", rule);
}

// Takes every waking channel of the deciding decoder, not just the winner; its intercept records
// are left out.
void ConformerMerger::UpdateCompositeRecognizeResult(int decoderType) {
    for (const ChannelRecognizedResult& record : RecordsOf(decoderType)) {
        if (Wakes(record)) {
            mChannelResults.push_back(AtChannelPosition(record));
        }
    }
    FillChannelRecognizeResult();
}

bool ConformerMerger::CheckConformerIntercepE2EWakeup() const {
    return Has(kDecoderConformer, ResultType::kInterceptE2EWakeup);
}

bool ConformerMerger::CheckMistakeRecognized() const {
    return Has(kDecoderE2E, ResultType::kWakeup) && CheckTargetChannelMistakeWords(kDecoderConformer);
}

bool ConformerMerger::ConformerMistakeWakeupProcess() const {
    return CheckTargetChannelMistakeWords(kDecoderConformer);
}

bool ConformerMerger::Has(int decoderType, std::string_view resultType) const {
    const Records& records = RecordsOf(decoderType);
    return std::any_of(records.begin(), records.end(),
                       [&](const auto& record) { return record.resultType == resultType; });
}

// Looks at full wakeups only, so a short-word record never counts as a mistake.
bool ConformerMerger::CheckTargetChannelMistakeWords(int decoderType) const {
    const Records& records = RecordsOf(decoderType);
    return std::any_of(records.begin(), records.end(), [this](const auto& record) {
        return record.resultType == ResultType::kWakeup && IsMistakeCmd(record.word);
    });
}

// The shared empty list lets callers loop without asking whether the type has reported, and
// returning a reference to it does not dangle. A reference to a real entry is good until
// ResetResult.
const ResultMerger::Records& ConformerMerger::RecordsOf(int decoderType) const {
    static const Records kNone;
    const auto entry = mDecoderResults.find(decoderType);
    return entry == mDecoderResults.end() ? kNone : entry->second;
}

void ConformerMerger::ResetResult() {
    ResultMerger::ResetResult();
    // If entries stayed, the next cycle's first result would be merged into old records instead of
    // being stored whole.
    mDecoderResults.clear();
}

}  // namespace DodazOreduz::Speech::Asr
