/*
 * Turns the vocabulary, phone table, word roles and parsed grammar of a graph build into the
 * contents of its side files. Each public function returns the whole content as a string and
 * writes nothing to disk. The functions share no state and can be called in any order, but they
 * must be given the same vocabulary, since word ids in one file stand for words in another. The
 * phone index and the grammar config log and return nullopt when their input is unfit.
 */
#include "graph/graph_set_files.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "graph/fst_params.h"
#include "lexicon/text_lines.h"
#include "utils/byte_reader.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::Join;

constexpr char kLogTag[] = "FstMaker";

constexpr int32_t kNoEntry = -1;
constexpr int16_t kPronunciationEnd = -1;
constexpr int16_t kEntryEnd = -2;

// Appends one word's pronunciations in the set's string order. `prns` must not be empty, because
// the closing step overwrites the last value pushed. Phones 5 7 and 5 9 become 5 7 -1 5 9 -2.
bool AppendEntry(const std::set<std::string>& prns, const PhoneTable& phones, std::vector<int16_t>& heap) {
    for (const std::string& prn : prns) {
        for (const std::string& name : Utils::Pieces(prn, " ")) {
            const auto phone = phones.ids.find(name);
            if (phone == phones.ids.end()) {
                ASR_LOGE("missing phone id");
                return false;
            }
            // The id lookup comes first, so a silence phone that the table lacks fails the build
            // too, although silence is not written.
            if (!IsSilencePhone(name)) {
                heap.push_back(static_cast<int16_t>(phone->second));
            }
        }
        heap.push_back(kPronunciationEnd);
    }
    // The last -1 turns into -2, so a reader can tell a further pronunciation from the end of the
    // word without a stored length.
    heap.back() = kEntryEnd;
    return true;
}

std::string Line(const std::string& key, const std::string& value) {
    return key + "=" + value + "\n";
}

std::string Line(const std::string& key, size_t value) {
    return Line(key, std::to_string(value));
}

// The ids of the "tgt" or the "aux" words, and the slots of each.
std::string WordIdsSlotsLines(const std::string& kind, const WordIdSet& ids, const Vocabulary& words) {
    if (ids.empty()) {
        return {};
    }
    std::vector<std::string> slots;
    for (const int id : ids) {
        // Slots of one word are joined by spaces and words by commas, so the n-th group belongs to
        // the n-th id: ids 4,9 may go with slots "a b,c". at() throws for an id that has no slots.
        slots.push_back(Join(words.WordIdSlots().at(id), " "));
    }
    return Line(kind + "_words_id", Join(ids, ",")) + Line(kind + "_words_slot", Join(slots, ","));
}

std::string PhoneClassLines(const PhoneTable& phones) {
    // The separators differ: commas for consonants, colons for silences. Both config formats end
    // with these two lines.
    return Line("consonant_id", Join(phones.consonantIds, ",")) + Line("sil_id", Join(phones.silenceIds, ":"));
}

// A request word is the host's own text, and must not start a field or a line.
std::string AsField(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return text;
}

}  // namespace

// OpenFst's own writer would group the digits of the ids as the host's locale does.
std::string FormatWordTable(const Vocabulary& words) {
    std::string text;
    for (int id = 0; id < words.Size(); ++id) {
        text += words.WordTable().Find(id) + "\t" + std::to_string(id) + "\n";
    }
    return text;
}

std::optional<std::string> FormatWordIdPhoneIndex(const Vocabulary& words, const PhoneTable& phones) {
    std::vector<int32_t> offsets;
    std::vector<int16_t> heap;
    for (const auto& [word, prns] : words.WordPrns()) {
        const size_t id = words.Id(word);
        // Words need not come in id order, so the table grows to the highest id seen and fills
        // gaps with -1. If id 2 comes first, the offsets are -1 -1 0; max() keeps a later, lower
        // id from shrinking the table.
        offsets.resize(std::max(offsets.size(), id + 1), kNoEntry);
        // Offsets count int16 values from the start of the heap, not bytes: after a first entry of
        // 5 7 -2, the next word starts at 3.
        offsets[id] = static_cast<int32_t>(heap.size());
        if (!AppendEntry(prns, phones, heap)) {
            ASR_LOGE("set phone id failed");
            return std::nullopt;
        }
    }
    std::string bytes;
    Utils::AppendBytes(bytes, static_cast<int32_t>(offsets.size()));
    for (const int32_t offset : offsets) {
        Utils::AppendBytes(bytes, offset);
    }
    for (const int16_t phone : heap) {
        Utils::AppendBytes(bytes, phone);
    }
    return bytes;
}

std::optional<std::string> FormatCfg(const BnfResult& grammar, const Vocabulary& words, const SlotWordRoles& roles,
                                     const PhoneTable& phones) {
    // The three checks come before the first line is built, so a failure does not yield part of a
    // config.
    if (grammar.sentenceRules.empty()) {
        ASR_LOGE("WriteSentenceRules fail");
        return std::nullopt;
    }
    if (grammar.defaultWords.empty()) {
        ASR_LOGE("WriteBnfDefaultWords fail");
        return std::nullopt;
    }
    if (words.WordIdSlots().empty()) {
        ASR_LOGE("WriteWordIdsSlotsInfo fail");
        return std::nullopt;
    }
    std::string text = Line("sentence_rules", Join(grammar.sentenceRules, ","));
    text += Line("default_words", Join(grammar.defaultWords, ","));
    text += Line("tgt_words_start_id", kTgtWordsStartId);
    text += Line("num_tgt_words", roles.tgtWordIds.size());
    text += WordIdsSlotsLines("tgt", roles.tgtWordIds, words);
    text += WordIdsSlotsLines("aux", roles.auxWordIds, words);
    return text + PhoneClassLines(phones);
}

std::string FormatCfgForKws(const KeywordRoles& roles, const PhoneTable& phones) {
    return Line("start_id", kTgtWordsStartId) + Line("num_word", roles.numTgtWords) +
           Line("tgt_words_id", Join(roles.tgtWordIds, ",")) + PhoneClassLines(phones);
}

std::string FormatAddrMap(const Vocabulary& words) {
    std::set<std::string> lines;
    for (const auto& [prn, homophones] : words.PrnWords()) {
        std::set<std::string> origins;
        for (const std::string& word : homophones) {
            const std::set<std::string>& requestWords = words.WordOrigins().at(word);
            origins.insert(requestWords.begin(), requestWords.end());
        }
        // Each origin of the group is paired with each homophone: words A and B with origins a and
        // b give the lines A a, A b, B a and B b.
        for (const std::string& origin : origins) {
            const std::string& slots = words.WordSlots().at(origin);
            // A request word whose slots equal kEnrollSlot gets no slot field, so a line has two
            // fields or three.
            const std::string fields = "\t" + AsField(origin) + (slots == kEnrollSlot ? "" : "\t" + slots);
            for (const std::string& word : homophones) {
                // The set sorts the lines and drops repeats, which arise when two words share more
                // than one pronunciation.
                lines.insert(word + fields);
            }
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text.append(line).append("\n");
    }
    return text;
}

}  // namespace DodazOreduz::Speech::Asr
