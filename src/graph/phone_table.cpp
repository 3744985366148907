/*
 * Loads the phone list of an acoustic model and picks out silences and consonants by name alone.
 * ReadPhoneDict feeds each line to AddPhoneLine, which uses the two name tests; these need no
 * table and can be called by themselves. Phones of neither kind are kept in `ids` only.
 */
#include "graph/phone_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <utility>

#include "graph/fst_utils.h"
#include "lexicon/phonetics.h"
#include "lexicon/text_lines.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstUtils";
constexpr size_t kMaxLines = 512;
// Matched as prefixes, so a name such as "SIL_B" counts as silence too.
constexpr std::string_view kSilenceNames[] = {FstUtils::kSilPhone, GraphToken::kSpokenNoise, "NSN", "LAU"};

bool AddPhoneLine(const std::string& line, PhoneTable& table) {
    const size_t space = line.find(' ');
    // An empty line has no space, so front() is not reached for it.
    if (space == std::string::npos || line.front() == '#') {
        return true;
    }
    const std::string name = line.substr(0, space);
    const long id = std::strtol(&line[space], nullptr, 10);
    // The word index stores phone ids as int16, hence the limit. strtol clamps a number too large
    // for long, so that is rejected here as well.
    if (id < 0 || id > std::numeric_limits<int16_t>::max()) {
        ASR_LOGE("phone id out of range: %{public}s", line.c_str());
        return false;
    }
    const int phone = static_cast<int>(id);
    table.ids[name] = phone;
    table.maxId = std::max(table.maxId, phone);
    if (IsSilencePhone(name)) {
        table.silenceIds.push_back(phone);
    } else if (IsConsonantPhone(name)) {
        table.consonantIds.push_back(phone);
    }
    return true;
}

}  // namespace

std::optional<PhoneTable> ReadPhoneDict(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        ASR_LOGE("fail to open phone_dict");
        return std::nullopt;
    }
    PhoneTable table;
    bool valid = true;
    // A bad line does not stop the read, so further bad lines are logged too before the table is
    // dropped.
    if (!Utils::ForEachLine(file, kMaxLines, [&](const std::string& line) { valid &= AddPhoneLine(line, table); })) {
        ASR_LOGI("PhoneDict lines exceed max");
        return std::nullopt;
    }
    // The exact name is required, since MakeFstL looks it up with at(); a longer name with the
    // same prefix is not enough.
    if (table.ids.count(FstUtils::kSilPhone) == 0) {
        ASR_LOGE("no silence phone in phone_dict");
        return std::nullopt;
    }
    return valid ? std::optional(std::move(table)) : std::nullopt;
}

bool IsSilencePhone(std::string_view name) {
    return std::any_of(std::begin(kSilenceNames), std::end(kSilenceNames),
                       [name](std::string_view silence) { return Utils::StartsWith(name, silence); });
}

bool IsConsonantPhone(std::string_view name) {
    if (name.find_first_not_of('_') == std::string_view::npos) {
        ASR_LOGE("xp size is error");
        return false;
    }
    // The digit is sought before the first underscore: "v4_E" has one there and is no consonant,
    // while "sh_B" is a consonant.
    return name != GraphToken::kEpsilon && !IsSilencePhone(name) && !Utils::StartsWithEngVowel(name) &&
           !Utils::EndsWithDigit(name.substr(0, name.find('_')));
}

}  // namespace DodazOreduz::Speech::Asr
