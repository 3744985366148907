/*
 * Joins the wake words, their phone lists and the graph's word table into targets for the DSP.
 * GetTgtResource checks the count, parses the table into a map, then pairs words and phone lists
 * by index and looks up each word's id. One bad table line or word fails the whole call, so a
 * caller gets a complete list or nothing.
 */
#include "pruner/targets.h"

#include <algorithm>
#include <map>

#include "dodaz_asr/acoustic_pruner_wrapper.h"
#include "graph/fst_utils.h"
#include "graph/word_positions.h"
#include "pruner/fixed_point.h"
#include "pruner/text_input.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

using WordIds = std::map<std::string, int32_t>;

constexpr char kLogTag[] = "AcousticPruner";

std::optional<WordIds> ParseWordTable(const std::string& text) {
    const auto lines = LinesOf(text);
    if (!lines) {
        ASR_LOGW("Get Tgt Resource, line num invalid");
        return std::nullopt;
    }
    WordIds ids;
    for (const std::string& line : *lines) {
        const std::vector<std::string> fields = FieldsOf(line, "\t");
        // A line without a tab fails the whole table instead of being skipped.
        if (fields.size() < 2) {
            ASR_LOGE("split line size is error: %{public}lu", fields.size());
            return std::nullopt;
        }
        // A word listed twice keeps its last id. An id that is no number becomes 0, which later
        // counts as absent.
        ids[fields[0]] = ToInt(fields[1]);
    }
    return ids;
}

// 0 if the word is not there. The table has "hey there" as "hey^there".
int32_t WordId(const WordIds& ids, const std::string& word) {
    using namespace Speech::Asr;
    auto entry = ids.find(word);
    if (entry == ids.end()) {
        // The exact spelling wins; the linked form is tried only when that is missing.
        entry = ids.find(LinkWords(PronounceableRuns(FstUtils::ToUtf16(word))));
    }
    return entry == ids.end() ? 0 : entry->second;
}

}  // namespace

std::optional<std::vector<TgtInfo>> GetTgtResource(const std::string& wordTable, const std::vector<std::string>& words,
                                                   const std::vector<std::vector<int32_t>>& phoneIds) {
    // Surplus entries of the longer list are ignored: 3 words with 2 phone lists give 2 targets.
    const size_t count = std::min(words.size(), phoneIds.size());
    if (count > kMaxWakeWords) {
        ASR_LOGE("ERROR : tgt_num(%{public}d) > MAX_TGT_NUM", static_cast<int>(count));
        return std::nullopt;
    }
    const std::optional<WordIds> ids = ParseWordTable(wordTable);
    if (!ids) {
        return std::nullopt;
    }
    std::vector<TgtInfo> targets;
    for (size_t i = 0; i < count; ++i) {
        if (phoneIds[i].size() > kMaxWakeWordPhones) {
            ASR_LOGE("ERROR : tgt[..].ph_num(%{public}d) > MAX_PH_NUM", static_cast<int>(phoneIds[i].size()));
            return std::nullopt;
        }
        const int32_t id = WordId(*ids, words[i]);
        // The range check must come before the cast below, which would otherwise wrap a large id
        // to another word's.
        if (id == 0 || !FitsU16(id)) {
            ASR_LOGE("wakeup word %{public}lu is not in the graph", i);
            return std::nullopt;
        }
        targets.push_back({static_cast<uint16_t>(id), {phoneIds[i].begin(), phoneIds[i].end()}});
    }
    return targets;
}

}  // namespace DodazOreduz::Asr
