#pragma once

// The cipher of the decryption stand-in: AES-128 in output-feedback mode, under the key of the encrypted resources.
// A cipher text is 16 random bytes and then, encrypted, 80 zeros that expose a wrong key and the plain text.
// Both functions give nothing while the key is not set.

#include <cstdint>
#include <optional>
#include <vector>

namespace DecryptionStandIn {

inline constexpr size_t kOverheadBytes = 96;

std::optional<std::vector<uint8_t>> Encrypt(const std::vector<uint8_t>& plain);
std::optional<std::vector<uint8_t>> Decrypt(std::vector<uint8_t> cipher);

}  // namespace DecryptionStandIn
