/*
 * Converts between word lists, pronunciations and the texts that carry them. GetConfWords and
 * ParseWordList read Words from JSON and from plain lines, and FormatCmdList writes three such
 * lists as one tagged text. GetWordsForChnDict and SpellPhones deal with pronunciations, one from
 * pinyin and the other from phone ids. They share no state and can be called in any order.
 */
#include "pruner/word_lists.h"

#include <json/value.h>

#include <algorithm>

#include "lexicon/text_lines.h"
#include "pruner/text_input.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

namespace GraphToken = Speech::Asr::GraphToken;

constexpr char kLogTag[] = "AcousticPruner";
constexpr Json::ArrayIndex kMaxConfWords = 9999;

std::optional<Words> ConfWords(const Json::Value& root, const std::string& phrase, const std::string& key) {
    // Throws if the root is neither an object nor null; GetConfWords catches it.
    if (!root.isMember(phrase)) {
        ASR_LOGI("GetConfWords: not member");
        return std::nullopt;
    }
    if (root[phrase].empty()) {
        return std::nullopt;
    }
    const Json::Value& array = root[phrase][key];
    // NOLINTNEXTLINE(readability-container-size-empty): empty() holds for no value that is not an array or object.
    if (array.size() == 0 || array.size() > kMaxConfWords) {
        return std::nullopt;
    }
    Words words;
    for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
        // Numbers are converted to text, but a nested array or object throws, and then the whole
        // list is lost.
        words.push_back(array[i].asString());
    }
    return words;
}

// "你(ni3)" gives "ni3".
std::optional<std::string> SyllableOf(const std::string& part) {
    // Without a ")" the search gives npos and the part stays whole, so "你(ni3" gives "ni3" too.
    // Without a "(" there is only one piece, hence nothing.
    const std::vector<std::string> pieces = FieldsOf(part.substr(0, part.find(')')), "(");
    return pieces.size() < 2 ? std::nullopt : std::optional(pieces[1]);
}

std::optional<std::string> Syllables(const std::string& pinyin) {
    const std::vector<std::string> parts = FieldsOf(pinyin, "^");
    std::string syllables;
    // Stops before the last part, whose failure is handled differently below. "你(ni3)^好(hao3)"
    // gives "ni3" here and "ni3 hao3" at the end.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (const auto syllable = SyllableOf(parts[i])) {
            syllables += (i == 0 ? "" : " ") + *syllable;
        } else {
            ASR_LOGE("tmp1 line size is error: %{public}lu", 1UL);
        }
    }
    const auto last = SyllableOf(parts.back());
    if (!last) {
        ASR_LOGE("tmp line size is error: %{public}lu", FieldsOf(parts.back(), ")").size());
        return std::nullopt;
    }
    return syllables + " " + *last;
}

}  // namespace

std::optional<Words> GetConfWords(const std::string& json, const std::string& phrase, const std::string& key) {
    Json::Value root;
    if (!Speech::Utils::StringUtil::ParseJsonStr(json, root)) {
        ASR_LOGE("parse json from stream error");
        return std::nullopt;
    }
    try {
        return ConfWords(root, phrase, key);
    } catch (const Json::Exception&) {
        ASR_LOGE("parse json error");
        return std::nullopt;
    }
}

std::optional<Words> ParseWordList(const std::string& text) {
    std::optional<Words> words = LinesOf(text);
    if (!words) {
        ASR_LOGW("Get Words From File, line num invalid");
        return std::nullopt;
    }
    // Order and duplicates are kept, and so is a line of blanks only.
    words->erase(std::remove(words->begin(), words->end(), ""), words->end());
    return words;
}

std::string FormatCmdList(const Words& targets, const Words& soloWords, const Words& bgWords) {
    std::string text;
    const auto add = [&text](const Words& words, const char* tag) {
        for (const std::string& word : words) {
            text.append(word).append("\t").append(tag).append("\n");
        }
    };
    // Targets come first and have their own tag; the other two lists share one. A word that is in
    // two lists gets two lines.
    add(targets, GraphToken::kTargetCommand);
    add(soloWords, GraphToken::kCommand);
    add(bgWords, GraphToken::kCommand);
    return text;
}

std::vector<std::string> GetWordsForChnDict(const WordMap& pinyins) {
    std::vector<std::string> lines;
    // The map is sorted, so the lines come out in the order of the words' bytes.
    for (const auto& [word, pinyin] : pinyins) {
        if (const auto syllables = Syllables(pinyin)) {
            lines.push_back(word + "\t" + *syllables);
        }
    }
    return lines;
}

std::optional<std::string> SpellPhones(const std::vector<int32_t>& ids, const std::vector<std::string>& id2Phone) {
    std::vector<std::string> names;
    for (const int32_t id : ids) {
        // The cast turns a negative id into a huge number, so one comparison covers both ends of
        // the table.
        if (static_cast<size_t>(id) >= id2Phone.size() || id2Phone[id].empty()) {
            ASR_LOGE("phone id %{public}d is not in the phone table", id);
            return std::nullopt;
        }
        // "a_B" gives "a"; a name without an underscore stays whole.
        names.push_back(id2Phone[id].substr(0, id2Phone[id].find('_')));
    }
    return Speech::Utils::Join(names, " ");
}

}  // namespace DodazOreduz::Asr
