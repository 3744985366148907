// The model-decryption service.

#include "decryption/tail_cipher.h"
#include "decryption/vkt_crypto_api.h"
#include "utils/file_util.h"

namespace {

// The interface fixes only 0, for success, so an unset key, a damaged text and an unreadable file
// share this one value.
constexpr int kFailure = 1;

}  // namespace

int LoadEncryptedModelFromBuffer(const std::vector<uint8_t>& cipher, std::vector<uint8_t>& plain) {
    auto decrypted = DecryptionStandIn::Decrypt(cipher);
    if (!decrypted) {
        return kFailure;
    }
    // Reached only on success: after a failure `plain` keeps its old content.
    plain = std::move(*decrypted);
    return 0;
}

int LoadEncryptedModelFromFile(const std::string& path, std::vector<uint8_t>& plain) {
    const auto cipher = DodazOreduz::Speech::Utils::FileUtil::ReadFile(path);
    return cipher ? LoadEncryptedModelFromBuffer({cipher->begin(), cipher->end()}, plain) : kFailure;
}
