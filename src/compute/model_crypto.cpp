/*
 * Decrypts models through a service library that is opened at run time, with one process-wide
 * connection guarded by a mutex. CreateModelCrypto must succeed first; the installed decryptors
 * then look up the current connection on each call and return an empty buffer if there is none. A
 * cipher already in memory goes to the service whole. A file is read completely, but just its tail
 * is decrypted and then written back over the encrypted bytes.
 */
#include "compute/model_crypto.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "compute/model_file.h"
#include "compute/shared_library.h"
#include "decryption/vkt_crypto_api.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::ModelFile;
using Bytes = std::vector<uint8_t>;

constexpr char kLogTag[] = "ModelCrypto";

// Encryption lengthens the tail by this much. Of the rest of the file, so many percent are plain.
constexpr uint32_t kCipherOverhead = 96;
constexpr uint64_t kPlainPercent = 95;

ModelFile LoadFile(const std::string& path) {
    ModelFile file = ModelFile::Read(path);
    if (file.error == ModelFile::Error::kOpen) {
        ASR_LOGE("load model file failed, open failed");
    } else if (file.error == ModelFile::Error::kEmpty) {
        ASR_LOGI("load model file failed, file len is invalid");
    } else if (file.error == ModelFile::Error::kAllocate) {
        ASR_LOGE("allocate space for the file buffer failed");
    } else if (file.error == ModelFile::Error::kRead) {
        ASR_LOGE("load model file failed, read failed");
    }
    return file;
}

// Copies the encrypted end of the file. With 10096 bytes, 10000 remain without the overhead, the
// plain head is 9500 of them, and the tail gets the other 596, overhead included. A file of 96
// bytes or fewer has no room for any content and is refused.
bool GetEncryptBuffer(const ModelFile& file, Bytes& tail) {
    if (file.size <= kCipherOverhead) {
        return false;
    }
    // The percentage is a 64-bit constant so that the product cannot overflow for a large file.
    // The division rounds down, which leaves an odd byte to the tail.
    const uint64_t head = (file.size - kCipherOverhead) * kPlainPercent / 100;
    tail.assign(file.bytes.get() + head, file.bytes.get() + file.size);
    return true;
}

// The service fills a vector, while a decryptor has to return a shared buffer, hence the copy. The
// size is set on success only.
std::shared_ptr<char> ConvertVecToBuffer(const Bytes& bytes, uint32_t& size) {
    const auto count = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
    auto buffer = MakeSharedArrayNoThrow<char>(count);
    if (!buffer) {
        ASR_LOGE("create buffer failed");
        return nullptr;
    }
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    size = count;
    return buffer;
}

// The service's library, open and complete once LoadCryptoLibrary has succeeded.
class CryptoService {
public:
    bool LoadCryptoLibrary();
    std::shared_ptr<char> Decrypt(const Bytes& cipher, uint32_t& size) const;
    std::shared_ptr<char> Decrypt(const std::string& path, uint32_t& size) const;

private:
    Utils::SharedLibrary mLibrary{kLogTag};
    decltype(&LoadEncryptedModelFromBuffer) mLoadFromBufferFn = nullptr;
    decltype(&LoadEncryptedModelFromFile) mLoadFromFileFn = nullptr;
};

bool CryptoService::LoadCryptoLibrary() {
    if (!mLibrary.Open(DODAZ_DECRYPTION_PATH, "open vkt crpto library failed")) {
        return false;
    }
    mLibrary.Resolve("LoadEncryptedModelFromBuffer", mLoadFromBufferFn);
    mLibrary.Resolve("LoadEncryptedModelFromFile", mLoadFromFileFn);
    // A missing function fails the whole load, which is why Decrypt can call its pointer without a
    // check.
    if (mLibrary.MissingCount() != 0) {
        return false;
    }
    ASR_LOGI("load vkt crpto library success");
    return true;
}

std::shared_ptr<char> CryptoService::Decrypt(const Bytes& cipher, uint32_t& size) const {
    Bytes plain;
    if (const int ret = mLoadFromBufferFn(cipher, plain)) {
        ASR_LOGE("decrypt model from mem failed, ret: %{public}u", static_cast<unsigned>(ret));
        return nullptr;
    }
    // Success without any bytes is turned into a failure, so a returned buffer holds at least one
    // byte.
    if (plain.empty()) {
        ASR_LOGE("decrypt model from mem failed, output is empty");
        return nullptr;
    }
    return ConvertVecToBuffer(plain, size);
}

std::shared_ptr<char> CryptoService::Decrypt(const std::string& path, uint32_t& size) const {
    const ModelFile file = LoadFile(path);
    if (!file.bytes) {
        ASR_LOGE("decrypt model from file failed, load failed");
        return nullptr;
    }
    Bytes tail;
    if (!GetEncryptBuffer(file, tail)) {
        ASR_LOGE("decrypt model from file failed, get encrypt buffer failed");
        return nullptr;
    }
    Bytes plain;
    const int ret = mLoadFromBufferFn(tail, plain);
    // The plain bytes go back into the file's own buffer, so more of them than the tail had would
    // run past its end.
    if (ret != 0 || plain.empty() || plain.size() > tail.size()) {
        ASR_LOGE("decrypt model from file failed, ret: %{public}u", static_cast<unsigned>(ret));
        return nullptr;
    }
    // In the example of 10096 bytes, 500 plain bytes land at offset 9500 and the reported size is
    // 10000; what lies behind that in the buffer is left over from the cipher.
    const size_t head = file.size - tail.size();
    std::copy(plain.begin(), plain.end(), file.bytes.get() + head);
    size = static_cast<uint32_t>(head + plain.size());
    // Shares the buffer that the file was read into, so the model is not copied again.
    return file.bytes;
}

std::mutex g_modelCryptoMutex;

// Not released at exit, when an executor's thread may still be decrypting.
CryptoService* g_modelCrypto = nullptr;

// Holds the mutex throughout, so that a release waits.
template <typename Source>
std::shared_ptr<char> DecryptWithCurrentInstance(const Source& source, uint32_t& size) {
    const std::lock_guard lock(g_modelCryptoMutex);
    return g_modelCrypto != nullptr ? g_modelCrypto->Decrypt(source, size) : nullptr;
}

}  // namespace

bool ModelCrypto::CreateModelCrypto() {
    const std::lock_guard lock(g_modelCryptoMutex);
    if (g_modelCrypto != nullptr) {
        ASR_LOGI("crypto instance has created");
        return true;
    }
    std::unique_ptr<CryptoService> service(new (std::nothrow) CryptoService);
    if (!service) {
        ASR_LOGE("create crypto instance failed");
        return false;
    }
    if (!service->LoadCryptoLibrary()) {
        ASR_LOGE("load crypto library failed");
        ASR_LOGE("init crypto failed");
        return false;
    }
    // Published only after the library has loaded, so no decryptor finds a half-open service.
    // After a failure the pointer stays null and a later call can try again.
    g_modelCrypto = service.release();
    return true;
}

void ModelCrypto::ReleaseModelCrypto() {
    const std::lock_guard lock(g_modelCryptoMutex);
    // The global is cleared before the service is destroyed. Locals go in reverse order, so the
    // destruction still happens under the lock.
    const std::unique_ptr<CryptoService> released(std::exchange(g_modelCrypto, nullptr));
}

void ModelCrypto::InitNnetDecryptConfig(Utils::NnetDecryptConfig& config) {
    // Neither decryptor holds the service itself, so a config can be filled before the library is
    // opened and keeps working after a release and a new creation.
    config.buffer_decryptor_ = DecryptWithCurrentInstance<Bytes>;
    config.file_decryptor_ = DecryptWithCurrentInstance<std::string>;
}

}  // namespace DodazOreduz::Speech::Asr
