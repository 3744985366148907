/*
 * Loads the text of a symbol table, cuts off its version record and checks the lines that are
 * within the limits. The check walks over views into the text, so the text is changed by the cut
 * alone and is moved out at the end. Each failure returns an empty string.
 */
#include "resource/read_fst_util.h"

#include "resource/text_lines.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/string_util.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "ReadFstUtil";
constexpr size_t kMaxLineLength = 2047;

// The search runs from the end, so it is the last line starting with the tag that goes, with all
// that follows it. The line feed before it stays.
void CutVersionRecord(std::string& text) {
    constexpr std::string_view kTag = Utils::VersionControl::kTag;
    const size_t lineFeed = text.rfind("\n" + std::string(kTag));
    if (lineFeed != std::string::npos) {
        text.resize(lineFeed + 1);
    } else if (Utils::StartsWith(text, kTag)) {
        text.clear();
    }
}

// Neighbouring separators give empty fields, which do not count: "a", a space, a tab and "7" make
// 2.
int CountFields(std::string_view line) {
    int count = 0;
    while (!line.empty()) {
        count += TakeField(line, "\t ").empty() ? 0 : 1;
    }
    return count;
}

}  // namespace

std::string ReadFstUtil::ReadFstString(const std::string& path) {
    if (path.empty()) {
        ASR_LOGE("path is null");
        return {};
    }
    std::optional<std::string> text = Utils::FileUtil::ReadFile(path);
    if (!text) {
        ASR_LOGE("Can't open file");
        return {};
    }
    CutVersionRecord(*text);

    // Whatever lies beyond either limit is left to OpenFst to judge.
    std::string_view rest = *text;
    for (unsigned number = 1; !rest.empty(); ++number) {
        const std::string_view line = TakeLine(rest);
        if (line.size() > kMaxLineLength) {
            break;
        }
        if (number > kMaxGraphSetLines) {
            ASR_LOGI("file lines is too big");
            break;
        }
        if (const int fields = CountFields(line); fields != 0 && fields != 2) {
            ASR_LOGE("file error line is %{public}u", number);
            return {};
        }
    }
    return std::move(*text);
}

}  // namespace DodazOreduz::Speech::Asr
