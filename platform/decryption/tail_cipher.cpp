/*
 * Encrypts and decrypts by XOR with one key stream grown from the random bytes at the front of the
 * text, so both directions share ApplyKeyStream and differ only in that one lays out the zeros and
 * the other checks them.
 */
#include "decryption/tail_cipher.h"

#include <algorithm>
#include <functional>
#include <random>

#include "dodaz_asr/tiny_aes.h"
#include "utils/resource_key.h"

namespace DecryptionStandIn {
namespace {

using namespace DodazOreduz::Speech::Utils;

constexpr size_t kNonceBytes = TinyAes::kBlockBytes;

// Encrypts or decrypts what follows the nonce. The key stream is the CBC encryption of zeros.
bool ApplyKeyStream(std::vector<uint8_t>& text) {
    const auto key = ReadResourceKey();
    if (!key) {
        return false;
    }
    const TinyAes aes;
    AesInfo info{};
    aes.Init(&info, key->key.data(), key->key.size(), text.data(), kNonceBytes);
    // The stream is 16 bytes longer than the part it covers because EncryptBuffer leaves a partial
    // last block alone: of 100 bytes it fills 96, and 84 are used.
    std::vector<uint8_t> stream(text.size());
    aes.EncryptBuffer(&info, stream.data(), stream.size());
    std::transform(text.begin() + kNonceBytes, text.end(), stream.begin(), text.begin() + kNonceBytes, std::bit_xor());
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> Encrypt(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> text(kOverheadBytes + plain.size());
    std::random_device random;
    std::generate_n(text.begin(), kNonceBytes, std::ref(random));
    std::copy(plain.begin(), plain.end(), text.begin() + kOverheadBytes);
    return ApplyKeyStream(text) ? std::optional(text) : std::nullopt;
}

std::optional<std::vector<uint8_t>> Decrypt(std::vector<uint8_t> cipher) {
    // The size test comes first, as ApplyKeyStream reads 16 bytes of nonce.
    if (cipher.size() < kOverheadBytes || !ApplyKeyStream(cipher)) {
        return std::nullopt;
    }
    const auto plain = cipher.begin() + kOverheadBytes;
    if (std::any_of(cipher.begin() + kNonceBytes, plain, [](uint8_t check) { return check != 0; })) {
        return std::nullopt;
    }
    return std::vector(plain, cipher.end());
}

}  // namespace DecryptionStandIn
