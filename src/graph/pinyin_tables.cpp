/*
 * Finds the phone strings of a Chinese syllable in each tone in which it exists. One table holds
 * the toned syllables, the other maps an initial or a final to its phones, and both must be read
 * before OutPutSyllables can give full readings. Reading another file adds to a table and does not
 * replace it.
 */
#include "graph/pinyin_tables.h"

#include <fstream>

#include "lexicon/text_lines.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstUtils";
constexpr char kMakerLogTag[] = "FstMaker";
constexpr size_t kMaxLines = 512;
constexpr std::string_view kTones = "12345";

}  // namespace

bool PinyinTables::ReadPinyinDict(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        ASR_LOG(kZemtaError, kMakerLogTag, "fail to open pyDict");
        return false;
    }
    if (!Utils::ForEachLine(file, kMaxLines,
                            [this](const std::string& line) { mPinyinSet.insert(Utils::Trimmed(line)); })) {
        // Not a failure: the lines read up to the limit stay in use.
        ASR_LOG(kZemtaInfo, kMakerLogTag, "pyDict lines exceed max");
    }
    return true;
}

bool PinyinTables::ReadPy2phDict(const std::string& path) {
    const std::string realPath = Utils::FileUtil::GetRealPath(path);
    if (realPath.empty()) {
        ASR_LOGE("py2ph dict path error");
        return false;
    }
    std::ifstream file(realPath);
    if (!file) {
        ASR_LOGE("ReadPy2phDict cannot open");
        return false;
    }
    if (!Utils::ForEachLine(file, kMaxLines, [this](const std::string& line) { AddPy2phLine(line); })) {
        ASR_LOGI("Py2phDict lines exceed max");
    }
    return true;
}

void PinyinTables::AddPy2phLine(const std::string& line) {
    if (line.empty()) {
        return;
    }
    const std::vector<std::string> fields = Utils::Pieces(line, " ");
    if (fields.empty()) {
        ASR_LOGW("pyph is empty,continue");
        return;
    }
    // The first mapping of a unit wins, and a repeat is logged and dropped. A line with nothing
    // but a unit stores an empty phone list.
    if (!mPy2phMap.try_emplace(Utils::Trimmed(fields.front()), fields.begin() + 1, fields.end()).second) {
        ASR_LOGE("replicate mapping %{public}s", line.c_str());
    }
}

std::vector<std::string> PinyinTables::PhonesOf(const std::string& unit) const {
    const auto entry = mPy2phMap.find(unit);
    // A unit that is not in the table gives no phones, so it adds nothing to a reading and raises
    // no error.
    return entry == mPy2phMap.end() ? std::vector<std::string>() : entry->second;
}

std::vector<std::string> PinyinTables::OutPutSyllables(const Utils::ChineseSyllable& syllable) const {
    std::vector<std::string> readings;
    for (const char tone : kTones) {
        // Tones that the dictionary lacks are left out, so the result holds up to five readings in
        // tone order and may be empty.
        if (mPinyinSet.count(syllable.initial + syllable.final + tone) == 0) {
            continue;
        }
        std::vector<std::string> phones = PhonesOf(syllable.initial);
        for (const std::string& phone : PhonesOf(syllable.final)) {
            // Each phone of the final takes the tone, those of the initial do not. If "zh" maps to
            // zh and "ong" to o ng, tone 1 gives "zh o1 ng1".
            phones.push_back(phone + tone);
        }
        readings.push_back(Utils::Join(phones, " "));
    }
    return readings;
}

}  // namespace DodazOreduz::Speech::Asr
