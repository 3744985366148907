/*
 * Converts text, cuts it at character borders and prepares private folders and decrypted copies
 * for the other build steps; the functions keep no state between calls.
 */
#include "graph/fst_utils.h"

#include <sys/stat.h>

#include "dodaz_asr/crypt.h"
#include "lexicon/utf_converter.h"
#include "utils/file_util.h"

namespace DodazOreduz::Speech::Asr::FstUtils {
namespace {

// In UTF-8 every byte after the first of a character is 10xxxxxx.
bool ContinuesCharacter(char byte) {
    constexpr unsigned char kMarkerBits = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    return (static_cast<unsigned char>(byte) & kMarkerBits) == kContinuation;
}

}  // namespace

std::string ToUtf8(const std::u16string& text) {
    std::string converted;
    Utils::UtfConverter::Utf16ToUtf8(text, converted);
    return converted;
}

std::u16string ToUtf16(const std::string& text) {
    std::u16string converted;
    Utils::UtfConverter::Utf8ToUtf16(text, converted);
    return converted;
}

std::string CutToFit(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // The conversion serves only as a test that the text is UTF-8; its result is dropped.
    if (ToUtf16(text).empty()) {
        return {};
    }
    size_t end = maxBytes;
    // For five three-byte characters and a limit of 10, byte 10 is inside the fourth character, so
    // `end` steps back to 9 and three remain.
    while (end > 0 && ContinuesCharacter(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

bool EnsurePrivateDir(const std::string& path) {
    return mkdir(path.c_str(), S_IRWXU) == 0 || Utils::FileUtil::FileExist(path.c_str());
}

bool EnsureDecryptedCopy(const std::string& source, const std::string& copy) {
    using Utils::FileUtil;
    // A copy that is already there is kept, even if `source` has changed since.
    if (!FileUtil::FileExist(copy.c_str()) && EnsurePrivateDir(FileUtil::GetParentDirName(copy))) {
        Utils::Crypt().Decrypt(source, copy);
    }
    return FileUtil::FileExist(copy.c_str());
}

}  // namespace DodazOreduz::Speech::Asr::FstUtils
