#include "lexicon/phone_util.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "lexicon/charactor_handler.h"
#include "lexicon/text_lines.h"
#include "lexicon/utf_converter.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "PhoneUtil";
constexpr size_t kMaxLines = 50000;
constexpr long kMaxPhoneId = 65535;

}  // namespace

void PhoneUtil::ReadId2Phone(const std::string& path, std::vector<std::string>& id2phone) {
    std::ifstream file(path);
    if (!file) {
        ASR_LOGW("ReadId2Phone file not exist");
        return;
    }
    std::vector<std::string> lines;
    const bool complete = ForEachLine(file, kMaxLines, [&](const std::string& line) { lines.push_back(line); });

    std::vector<std::string> names;
    for (const std::string& line : lines) {
        const size_t space = line.find(' ');
        if (space == std::string::npos || line.front() == '#') {
            continue;
        }
        const long id = std::strtol(&line[space], nullptr, 10);
        if (id < 0 || id > kMaxPhoneId) {
            return;
        }
        names.resize(std::max<size_t>(names.size(), id + 1));
        names[id] = line.substr(0, space);
    }
    if (!complete) {
        ASR_LOGI("Id2Phone lines exceed max");
        return;
    }
    id2phone = std::move(names);
}

void PhoneUtil::TrimNonChn(std::string& text) {
    std::u16string units;
    if (!UtfConverter::Utf8ToUtf16(text, units) || !CharactorHandler::GetInstance()) {
        text.clear();
        return;
    }
    units.erase(std::remove_if(units.begin(), units.end(), std::not_fn(CharactorHandler::IsCommonChinese)),
                units.end());
    UtfConverter::Utf16ToUtf8(units, text);
}

}  // namespace DodazOreduz::Speech::Utils
