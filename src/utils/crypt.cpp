#include "dodaz_asr/crypt.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "dodaz_asr/bounds_checked.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_key.h"
#include "utils/unique_fd.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "Crypt";
constexpr unsigned kBlockBytes = TinyAes::kBlockBytes;
constexpr char kLockFileSuffix[] = "flock.txt";
constexpr mode_t kLockFileMode = 0400;

unsigned PaddingFor(unsigned length) {
    return kBlockBytes - length % kBlockBytes;
}

std::shared_ptr<char> AllocatePadded(unsigned length) {
    const uint64_t size = uint64_t{length} + PaddingFor(length);
    auto bytes = MakeSharedArrayNoThrow<char>(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
    if (!bytes) {
        ASR_LOGE("make shared plain buffer array failed");
    }
    return bytes;
}

// A regular file that is read whole.
class InputFile {
public:
    bool Open(const std::string& path) {
        if (FileUtil::IsDir(path.c_str()) == FileUtil::kRegularFile) {
            mStream.open(path, std::ios::binary);
        }
        if (!mStream.is_open()) {
            ASR_LOGE("file cannot open");
            return false;
        }
        mSize = FileUtil::GetFileSize(path.c_str());
        return true;
    }

    // Saturates, so that a huge file does not pass for a small one.
    unsigned Size() const { return static_cast<unsigned>(std::min<uint64_t>(mSize, UINT_MAX)); }

    bool HasConvertibleSize() const {
        if (mSize == 0 || mSize > Crypt::kMaxBytes) {
            ASR_LOGE("plain file size error: %{public}u", Size());
            return false;
        }
        return true;
    }

    bool ReadInto(char* bytes) {
        if (!mStream.read(bytes, Size())) {
            ASR_LOGE("ifstream read error");
            return false;
        }
        return true;
    }

private:
    std::ifstream mStream;
    uint64_t mSize = 0;
};

bool IsAlreadyWritten(const std::string& path) {
    if (!FileUtil::FileExist(path.c_str())) {
        return false;
    }
    ASR_LOGI("file is exist, not need to decrypt");
    return true;
}

}  // namespace

Crypt::Crypt() {
    if (const auto setting = ReadResourceKey()) {
        std::copy(setting->key.begin(), setting->key.end(), mKey);
        std::copy(setting->iv.begin(), setting->iv.end(), mIv);
        mHasKey = true;
    }
}

Crypt::~Crypt() = default;

void Crypt::Encrypt(const std::string& plainPath, const std::string& cipherPath) {
    if (plainPath.empty() || cipherPath.empty()) {
        ASR_LOGE("file or encrypt file path is empty");
        return;
    }
    InputFile file;
    if (!file.Open(plainPath) || !file.HasConvertibleSize()) {
        return;
    }
    const auto bytes = AllocatePadded(file.Size());
    if (bytes && file.ReadInto(bytes.get())) {
        PadEncryptAndWrite(bytes, file.Size(), cipherPath);
    }
}

void Crypt::Encrypt(std::shared_ptr<char> plain, unsigned int length, const std::string& cipherPath) {
    if (!plain || cipherPath.empty()) {
        ASR_LOGE("in buffer is nullptr or encrypt file path is empty");
        return;
    }
    const auto bytes = AllocatePadded(length);
    if (!bytes) {
        return;
    }
    if (memcpy_s(bytes.get(), length + PaddingFor(length), plain.get(), length) != 0) {
        ASR_LOGE("memcpy failed");
        return;
    }
    PadEncryptAndWrite(bytes, length, cipherPath);
}

void Crypt::Decrypt(const std::string& cipherPath, const std::string& plainPath) {
    if (cipherPath.empty() || plainPath.empty()) {
        ASR_LOGE("file or decrypt file path is empty");
        return;
    }
    InputFile file;
    if (!file.Open(cipherPath) || !file.HasConvertibleSize()) {
        return;
    }
    const auto bytes = MakeSharedArrayNoThrow<char>(static_cast<int32_t>(file.Size()));
    if (!bytes) {
        ASR_LOGE("make shared cipher buffer array failed");
        return;
    }
    unsigned plainLength = 0;
    if (!file.ReadInto(bytes.get()) || !DecryptBuffer(bytes, file.Size(), plainLength)) {
        ASR_LOGE("decrypt fail");
        return;
    }
    WriteBufferToFile(plainPath, bytes, plainLength);
}

bool Crypt::Decrypt(const std::string& cipherPath, std::shared_ptr<char> plain, unsigned int size,
                    unsigned int& plainLength) {
    if (cipherPath.empty() || !plain) {
        ASR_LOGE("file path is empty or out buffer is nullptr");
        return false;
    }
    InputFile file;
    if (!file.Open(cipherPath)) {
        return false;
    }
    if (size < file.Size()) {
        ASR_LOGE("buffer size is too short");
        return false;
    }
    if (!file.ReadInto(plain.get()) || !DecryptBuffer(std::move(plain), file.Size(), plainLength)) {
        ASR_LOGE("decrypt fail");
        return false;
    }
    return true;
}

bool Crypt::Decrypt(std::shared_ptr<char> cipher, unsigned int cipherLength, std::shared_ptr<char> out,
                    unsigned int outLength) {
    if (!cipher || !out) {
        ASR_LOGE("in buffer or out buffer is nullptr");
        return false;
    }
    if (cipherLength != outLength || cipherLength == 0 || cipherLength % kBlockBytes != 0 || cipherLength > kMaxBytes) {
        ASR_LOGE("invalid params, in buffer length is %{public}d, out buffer length is %{public}d", cipherLength,
                 outLength);
        return false;
    }
    if (!RunInverseCipher(cipher.get(), cipherLength)) {
        return false;
    }
    if (const int result = memcpy_s(out.get(), outLength, cipher.get(), cipherLength); result != 0) {
        ASR_LOGE("copy plaintext to outBuf fail, ret: %{public}d", result);
        return false;
    }
    return true;
}

bool Crypt::DecryptBuffer(std::shared_ptr<char> cipher, unsigned int length, unsigned int& plainLength) {
    if (!cipher) {
        ASR_LOGE("cipher buffer is nullptr");
        return false;
    }
    if (length == 0 || length % kBlockBytes != 0) {
        ASR_LOGE("cipher len is error: %{public}u", length);
        return false;
    }
    if (!RunInverseCipher(cipher.get(), length)) {
        return false;
    }
    // Only the last byte of the padding counts, and it may be 0.
    const unsigned padding = static_cast<unsigned char>(cipher.get()[length - 1]);
    plainLength = length - padding;
    if (padding > kBlockBytes || padding == length) {
        ASR_LOGE("decrypt fail");
        return false;
    }
    return true;
}

void Crypt::WriteBufferToFile(const std::string& path, std::shared_ptr<char> bytes, unsigned int length) {
    if (path.empty() || !bytes) {
        ASR_LOGE("file is empty or buf is nullptr");
        return;
    }
    if (IsAlreadyWritten(path)) {
        return;
    }
    const std::string lockPath = path + kLockFileSuffix;
    const UniqueFd lock(open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kLockFileMode));
    if (!lock) {
        ASR_LOGE("fail to open");
        return;
    }
    // The lock only saves work. Two writers that pass it, as they can once its file is unlinked, do no harm.
    TEMP_FAILURE_RETRY(flock(lock.Get(), LOCK_EX));
    if (!IsAlreadyWritten(path) && !WriteFileAtomically(path, {bytes.get(), length})) {
        ASR_LOGE("output cipher file cannot open");
    }
    flock(lock.Get(), LOCK_UN);
    unlink(lockPath.c_str());
}

bool Crypt::InitAes(AesInfo& info) const {
    if (!mHasKey) {
        ASR_LOGE("no resource key: set %{public}s to 64 hex digits, key then IV", kResourceKeyVariable);
        return false;
    }
    TinyAes().Init(&info, mKey, sizeof mKey, mIv, sizeof mIv);
    return true;
}

bool Crypt::RunInverseCipher(char* bytes, unsigned int length) const {
    AesInfo info{};
    if (!InitAes(info)) {
        return false;
    }
    TinyAes().DecryptBuffer(&info, reinterpret_cast<unsigned char*>(bytes), length);
    return true;
}

void Crypt::PadEncryptAndWrite(const std::shared_ptr<char>& bytes, unsigned int length, const std::string& path) const {
    AesInfo info{};
    if (!InitAes(info)) {
        return;
    }
    const unsigned padding = PaddingFor(length);
    std::fill_n(bytes.get() + length, padding, static_cast<char>(padding));
    TinyAes().EncryptBuffer(&info, reinterpret_cast<unsigned char*>(bytes.get()), length + padding);
    WriteBufferToFile(path, bytes, length + padding);
}

}  // namespace DodazOreduz::Speech::Utils
