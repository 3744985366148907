#pragma once

#include <cstdint>

namespace DodazOreduz::Speech::Utils {

struct AesInfo {
    uint8_t roundKeys[176];
    uint8_t iv[16];  // The chaining value: the initialisation vector, then the last cipher block.
};

// AES-128 (FIPS-197) with CBC chaining. All state is in the caller's AesInfo.
class TinyAes {
public:
    static constexpr unsigned int kBlockBytes = 16;

    // A block in its byte order: [column][row].
    using State = uint8_t[4][4];

    // Leaves `info` as it is unless both lengths are 16.
    void Init(AesInfo* info, const uint8_t* key, unsigned int keyLength, const uint8_t* iv,
              unsigned int ivLength) const;

    // In place, over the whole blocks within `length`. A further call continues the chain.
    void EncryptBuffer(AesInfo* info, unsigned char* buffer, unsigned int length) const;
    void DecryptBuffer(AesInfo* info, unsigned char* buffer, unsigned int length) const;

    void KeyExpansion(uint8_t* roundKeys, const uint8_t* key) const;
    void Cipher(State* state, const uint8_t* roundKeys) const;
    void InvCipher(State* state, const uint8_t* roundKeys) const;

    void AddRoundKey(uint8_t round, State* state, const uint8_t* roundKeys) const;
    void SubBytes(State* state) const;
    void ShiftRows(State* state) const;
    void MixColumns(State* state) const;
    void InvSubBytes(State* state) const;
    void InvShiftRows(State* state) const;
    void InvMixColumns(State* state) const;

    // Products in GF(2^8): by x, and of any two.
    uint8_t Xtime(uint8_t value) const;
    uint8_t Multiply(uint8_t a, uint8_t b) const;

    void XorWithIv(uint8_t* block, const uint8_t* iv) const;
};

}  // namespace DodazOreduz::Speech::Utils
