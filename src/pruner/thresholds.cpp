/*
 * Fills Thresholds from one of two sources: the all-model JSON, which holds the values by
 * position, or a config text, which holds them by tag. Both go through kCostTags, whose member
 * pointers say which field a value sets, so the order of that table matters to the JSON and its
 * tags to the text. GetUnconfidentNum reads a separate JSON, and its result has the type that
 * ParseThresholdText takes as an override. The JSON helpers may throw; the public functions catch
 * that and return nothing.
 */
#include "pruner/thresholds.h"

#include <json/value.h>

#include <cmath>

#include "lexicon/text_lines.h"
#include "pruner/fixed_point.h"
#include "pruner/text_input.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

using Speech::Utils::Contains;

constexpr char kLogTag[] = "AcousticPruner";
constexpr size_t kMaxConfigLines = 200;
constexpr Json::ArrayIndex kMaxHotWords = 1000;
constexpr int kSentenceBits = 8;
constexpr char kDefaultPhrase[] = "default";
// Indexed by the job's scene, so the order must follow the scene values.
constexpr const char* kSceneNames[] = {"aec", "driveMode", "pcOffice"};

// `Word` is the type of the field, so the 16-bit and the 8-bit fields need tables of their own.
template <typename Word>
struct Tag {
    const char* text;
    Word Thresholds::*field;
};

// In the order of "keyphrase", which goes on with the sentence threshold and the count of unconfident phones.
constexpr Tag<int16_t> kCostTags[] = {
    {"<beam>", &Thresholds::beam},
    {"<beam_delta>", &Thresholds::beamDelta},
    {"<phone_confi_threshold>", &Thresholds::phoneConfiThreshold},
    {"<consonant_confi_thershold>", &Thresholds::consonantConfiThreshold},  // Misspelt in deployed files.
};
// The four costs and two more values, 6 in all.
constexpr Json::ArrayIndex kKeyphraseSize = std::size(kCostTags) + 2;

constexpr Tag<uint8_t> kIntegerTags[] = {
    {"<combine_judge_threshold>", &Thresholds::combineJudgeThreshold},
    {"<second_chance_threshold>", &Thresholds::secondChanceThreshold},
};

// The low 8 bits of the integer part.
uint8_t LowByte(float value) {
    // The remainder is taken before the cast, because converting a float beyond the range of int
    // is undefined. 300.7 gives 44.7 and then 44; -1 stays -1 and becomes 255. NaN and infinity
    // give 0.
    return std::isfinite(value) ? static_cast<uint8_t>(static_cast<int>(std::fmod(value, 256.0F))) : 0;
}

std::vector<Kws1HotWordThres> GetHotwordThrds(const Json::Value& lists) {
    // A list that is too long is dropped as a whole, not cut. A missing one has size 0 and gives
    // no hot words either.
    std::vector<Kws1HotWordThres> hotWords(lists.size() <= kMaxHotWords ? lists.size() : 0);
    for (Json::ArrayIndex i = 0; i < hotWords.size(); ++i) {
        for (Json::ArrayIndex k = 0; k < hotWords[i].size(); ++k) {
            // An entry with fewer than four numbers reads as 0 in the rest, since a missing
            // element is null and null converts to 0. Numbers after the fourth are ignored.
            hotWords[i][k] = static_cast<uint16_t>(lists[i][k].asInt());
        }
    }
    return hotWords;
}

std::optional<Thresholds> ReadKeyphrase(const Json::Value& root, const std::string& phrase, const JobOptions& options) {
    const char* scene = kSceneNames[options.scene];
    // A missing key gives null, and so does each lookup below it. The size check therefore also
    // covers an absent phrase, scene or list.
    const Json::Value& values = root[options.wakeupType ? phrase : kDefaultPhrase][scene]["keyphrase"];
    if (values.size() != kKeyphraseSize) {
        ASR_LOGI("get all model conf fail");
        return std::nullopt;
    }
    Thresholds thresholds;
    Json::ArrayIndex next = 0;
    for (const auto& tag : kCostTags) {
        // `next` runs on after the loop, so the fifth value is the sentence threshold and the
        // sixth the phone count.
        thresholds.*tag.field = Fxpm<int16_t>(values[next++].asFloat(), kCostBits);
    }
    thresholds.sentenceConfiThreshold = Fxpm<uint8_t>(values[next++].asFloat(), kSentenceBits);
    thresholds.unconfidentPhoneNum = static_cast<uint8_t>(values[next].asInt());
    if (options.scene != kModelAec) {
        // These come from the phrase's own entry even if the values above came from the default
        // one.
        thresholds.hotWords = GetHotwordThrds(root[phrase][scene]["hotwordThres"]);
    }
    return thresholds;
}

void GetDecoderParams(const std::string& line, Thresholds& thresholds) {
    const std::vector<std::string> fields = FieldsOf(line, "\t");
    if (fields.size() < 2) {
        ASR_LOGE("split line size is error: %{public}lu", fields.size());
        return;
    }
    for (const auto& tag : kCostTags) {
        // The closing bracket is part of the tag, so a "<beam_delta>" line does not match
        // "<beam>".
        if (Contains(line, tag.text)) {
            thresholds.*tag.field = Fxpm<int16_t>(ToFloat(fields[1]), kCostBits);
        }
    }
}

// The second field of a line that has the tag and, once trimmed, no third.
std::optional<std::string> SoleValue(const std::string& line, const char* tag) {
    if (!Contains(line, tag)) {
        return std::nullopt;
    }
    const std::vector<std::string> fields = FieldsOf(Speech::Utils::Trimmed(line), "\t");
    if (fields.size() != 2) {
        ASR_LOGE("split line size is error: %{public}lu", fields.size());
        return std::nullopt;
    }
    return fields[1];
}

bool GetIntegerThresholds(const std::string& line, Thresholds& thresholds) {
    for (const auto& tag : kIntegerTags) {
        if (const auto value = SoleValue(line, tag.text)) {
            std::string_view text = *value;
            // NAN marks a missing number, which ToFloat would hide as a valid 0.
            const auto number = static_cast<float>(TakeNumber(text).value_or(NAN));
            if (!std::isfinite(number)) {
                ASR_LOGE("%{public}s is not a number", tag.text);
                return false;
            }
            thresholds.*tag.field = LowByte(number);
        }
    }
    return true;
}

}  // namespace

std::optional<int32_t> GetUnconfidentNum(const std::string& soloJson, const std::string& phrase, MultiModelType scene) {
    constexpr int32_t kNone = -1;
    const char* field = scene == kModelCodec ? "codec_unconfident_phone_num" : "soc_unconfident_phone_num";
    Json::Value root;
    if (!Speech::Utils::StringUtil::ParseJsonStr(soloJson, root)) {
        ASR_LOGE("parse json error");
        return std::nullopt;
    }
    try {
        for (const char* key : {phrase.c_str(), kDefaultPhrase}) {
            // As `root` is not const, a missing key is added as null, which has no members. The
            // first entry with the field decides: a -1 for the phrase gives nothing, and the
            // default is not asked.
            if (root[key].isMember(field)) {
                const int32_t count = root[key][field].asInt();
                return count == kNone ? std::nullopt : std::optional(count);
            }
        }
    } catch (const Json::Exception&) {
        ASR_LOGE("parse json error");
    }
    return std::nullopt;
}

std::optional<Thresholds> GetAllModelThresConf(const Json::Value& root, const std::string& phrase,
                                               const JobOptions& options) {
    try {
        return ReadKeyphrase(root, phrase, options);
    } catch (const Json::Exception&) {
        ASR_LOGE("get all model conf, parse json error");
        return std::nullopt;
    }
}

std::optional<Thresholds> ParseThresholdText(const std::string& text, bool wakeupType,
                                             std::optional<int32_t> unconfidentNum) {
    const auto lines = LinesOf(text, kMaxConfigLines);
    if (!lines) {
        ASR_LOGW("Get Config Resource, line num invalid");
        return std::nullopt;
    }
    // Neither tag occurs inside the other, because the opening bracket belongs to both. A text may
    // thus hold both, and the job picks one.
    const char* sentenceTag = wakeupType ? "<proper_sentence_confi_threshold>" : "<sentence_confi_threshold>";
    Thresholds thresholds;
    // Every line is offered to each parser, and a repeated tag overwrites the earlier value.
    for (const std::string& line : *lines) {
        GetDecoderParams(line, thresholds);
        if (const auto value = SoleValue(line, sentenceTag)) {
            thresholds.sentenceConfiThreshold = Fxpm<uint8_t>(ToFloat(*value), kSentenceBits);
        }
        if (!GetIntegerThresholds(line, thresholds)) {
            return std::nullopt;
        }
        if (unconfidentNum) {
            thresholds.unconfidentPhoneNum = static_cast<uint8_t>(*unconfidentNum);
        } else if (Contains(line, "<unconfident_phone_num>")) {
            // The added tab guarantees a second field. A line without a tab of its own gets an
            // empty one, which reads as 0.
            thresholds.unconfidentPhoneNum = LowByte(ToFloat(FieldsOf(line + "\t", "\t")[1]));
        }
    }
    return thresholds;
}

}  // namespace DodazOreduz::Asr
