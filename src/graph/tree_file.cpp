/*
 * Loads a decision tree by bringing the whole file into memory, decrypted if need be, and letting
 * Kaldi parse it from a string stream. On the encrypted path DecryptTree limits the size, cuts off
 * the version record and only then decrypts, since the record is not part of the cipher text.
 */
#include "graph/tree_file.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "dodaz_asr/crypt.h"
#include "toolkit/hmm/context_dependency.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"
#include "utils/version_control.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "FstUtils";
constexpr char kMakerLogTag[] = "FstMaker";
// Also keeps the payload's size well within the int32_t that DecryptTree converts it to.
constexpr uint64_t kMaxEncryptedBytes = 5000000;
constexpr size_t kMaxTrailerBytes = 1024;
// Kaldi opens a binary file with a zero byte and 'B'.
constexpr int kBinaryMarkerBytes = 2;

// Cipher text can hold a '<' by chance, so the last one counts only if it is near the end and
// starts the version tag. The result is a view into the argument and must not outlive it.
std::string_view WithoutTreeVersion(std::string_view file) {
    const size_t tag = file.rfind('<');
    if (tag == std::string_view::npos || file.size() - tag > kMaxTrailerBytes ||
        !Utils::StartsWith(file.substr(tag), Utils::VersionControl::kTag)) {
        ASR_LOGW("cannot find tree version info");
        return file;
    }
    // Drops the line feed before the tag as well: with the tag at 1001 the payload is bytes 0 to
    // 999. The maximum keeps a tag at 0 from wrapping around.
    return file.substr(0, std::max<size_t>(tag, 1) - 1);
}

// The result keeps the cipher's padding, which lies beyond the tree's last token.
std::optional<std::string> DecryptTree(const std::string& path) {
    if (Utils::FileUtil::GetFileSize(path.c_str()) > kMaxEncryptedBytes) {
        ASR_LOGE("tree length is over");
        return std::nullopt;
    }
    const auto file = Utils::FileUtil::ReadFile(path, kMaxEncryptedBytes);
    if (!file) {
        ASR_LOGE("tree cannot open");
        return std::nullopt;
    }
    const std::string_view payload = WithoutTreeVersion(*file);
    const auto size = static_cast<int32_t>(payload.size());
    const auto cipher = MakeSharedArrayNoThrow<char>(size);
    const auto plain = MakeSharedArrayNoThrow<char>(size);
    if (!cipher || !plain) {
        return std::nullopt;
    }
    payload.copy(cipher.get(), size);
    if (!Utils::Crypt().Decrypt(cipher, size, plain, size)) {
        ASR_LOGE("decrypt buffer failed");
        return std::nullopt;
    }
    // The size is passed because binary data contains zero bytes, at which a plain C string would
    // end.
    return std::string(plain.get(), size);
}

}  // namespace

bool ReadTreeFile(const std::string& path, bool unencrypted, kaldi::ContextDependency& tree) {
    const auto bytes = unencrypted ? Utils::FileUtil::ReadFile(path) : DecryptTree(path);
    if (!bytes) {
        if (unencrypted) {
            ASR_LOG(kZemtaError, kMakerLogTag, "open tree failed");
        } else {
            ASR_LOG(kZemtaError, kMakerLogTag, "decryptBuf is nullptr line %{public}d", __LINE__);
        }
        return false;
    }
    ASR_LOG(kZemtaInfo, kMakerLogTag, "load %{public}s tree", unencrypted ? "unencrypted" : "encrypted");
    std::istringstream in(*bytes);
    // The tree's own Read starts after the marker, so leaving it in the stream would make the
    // first token wrong.
    in.ignore(kBinaryMarkerBytes);
    tree.Read(in, /*binary=*/true);
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
