/*
 * Encrypts and decrypts buffers in place with AES, using a 128-bit key and cipher block chaining.
 * Init must come first: it stores the expanded key and the IV in the caller's AesInfo.
 * EncryptBuffer and DecryptBuffer then go block by block and leave the last cipher block there as
 * the next IV, so consecutive calls continue one stream. An AesInfo therefore serves one direction
 * of one stream at a time. The substitution tables are computed at compile time.
 */
#include "dodaz_asr/tiny_aes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "TinyAes";
constexpr uint8_t kRounds = 10;
constexpr unsigned kSide = 4;  // Rows and columns of the state; bytes of a key word.

using Table = std::array<uint8_t, 256>;
using State = TinyAes::State;

constexpr uint8_t TimesX(uint8_t value) {
    constexpr unsigned kPolynomial = 0x11B;
    // Doubles a value in GF(2^8). If the top bit was set, the polynomial cancels the bit that left
    // the byte: 0x80 becomes 0x100, and XOR with 0x11B leaves 0x1B.
    return (value << 1U) ^ ((value >> 7U) * kPolynomial);
}

constexpr uint8_t Product(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    // Adds up, by XOR, the doublings of `a` that the set bits of `b` select: 0x57 times 3 is 0x57
    // ^ 0xAE = 0xF9.
    for (; b != 0; b >>= 1U, a = TimesX(a)) {
        product ^= (b & 1U) * a;
    }
    return product;
}

// The S-box by its definition: the inverse in GF(2^8), then an affine map.
constexpr Table MakeSBox() {
    constexpr uint8_t kGenerator = 3;
    constexpr uint8_t kGeneratorInverse = 0xF6;
    constexpr uint8_t kAffineOffset = 0x63;
    // Sets entry 0 only. Zero has no inverse and the loop below never reaches it.
    Table box{kAffineOffset};
    uint8_t value = 1;
    uint8_t inverse = 1;
    // The powers of 3 run through all 255 non-zero values before they return to 1. Multiplying by
    // the inverse of 3 in step keeps `inverse` the inverse of `value`. The test stands at the end
    // because both start at 1.
    do {
        const unsigned spread = inverse ^ (inverse << 1U) ^ (inverse << 2U) ^ (inverse << 3U) ^ (inverse << 4U);
        // Folding the bits above the eighth back in turns the shifts into rotations. For value 1
        // the spread is 0x1F, and with the offset the entry is 0x7C.
        box[value] = spread ^ (spread >> 8U) ^ kAffineOffset;
        value = Product(value, kGenerator);
        inverse = Product(inverse, kGeneratorInverse);
    } while (value != 1);
    return box;
}

constexpr Table Invert(const Table& table) {
    Table inverse{};
    for (unsigned i = 0; i < table.size(); ++i) {
        // Fills every entry only because the S-box is a permutation.
        inverse[table[i]] = i;
    }
    return inverse;
}

constexpr Table kSBox = MakeSBox();
constexpr Table kInvSBox = Invert(kSBox);

void Substitute(State& state, const Table& box) {
    for (auto& column : state) {
        for (uint8_t& byte : column) {
            byte = box[byte];
        }
    }
}

// Rotates row r left by r * `step` columns.
void RotateRows(State& state, unsigned step) {
    // The loop reads columns that it has already overwritten, so it needs the old ones. With step
    // 1, row 1 of column 0 comes from column 1; with step 3 it comes from column 3, which undoes
    // that.
    State old;
    std::memcpy(old, state, sizeof old);
    for (unsigned column = 0; column < kSide; ++column) {
        for (unsigned row = 1; row < kSide; ++row) {
            state[column][row] = old[(column + row * step) % kSide][row];
        }
    }
}

State* AsState(unsigned char* block) {
    // The block is used in place, with each run of four bytes as one column.
    return reinterpret_cast<State*>(block);
}

}  // namespace

void TinyAes::Init(AesInfo* info, const uint8_t* key, unsigned int keyLength, const uint8_t* iv,
                   unsigned int ivLength) const {
    // A refused call is only logged and leaves `info` as it was; the caller gets no result to
    // check.
    if (keyLength != kBlockBytes || ivLength != kBlockBytes) {
        ASR_LOGE("key length or iv length is error, %{public}u, %{public}u", keyLength, ivLength);
        return;
    }
    if (info == nullptr || key == nullptr || iv == nullptr) {
        ASR_LOGE("memcpy aes info IV failed");
        return;
    }
    KeyExpansion(info->roundKeys, key);
    std::copy_n(iv, kBlockBytes, info->iv);
}

void TinyAes::EncryptBuffer(AesInfo* info, unsigned char* buffer, unsigned int length) const {
    // Only whole blocks are changed: of 40 bytes the last 8 stay as they are, and no padding is
    // added.
    for (; length >= kBlockBytes; length -= kBlockBytes, buffer += kBlockBytes) {
        XorWithIv(buffer, info->iv);
        Cipher(AsState(buffer), info->roundKeys);
        std::copy_n(buffer, kBlockBytes, info->iv);
    }
}

void TinyAes::DecryptBuffer(AesInfo* info, unsigned char* buffer, unsigned int length) const {
    for (; length >= kBlockBytes; length -= kBlockBytes, buffer += kBlockBytes) {
        uint8_t cipherBlock[kBlockBytes];
        // Decryption overwrites the block, but its cipher text is the IV of the next one.
        std::copy_n(buffer, kBlockBytes, cipherBlock);
        InvCipher(AsState(buffer), info->roundKeys);
        XorWithIv(buffer, info->iv);
        std::copy_n(cipherBlock, kBlockBytes, info->iv);
    }
}

// Writes 11 round keys of 16 bytes each, so `roundKeys` must have room for 176 bytes. The first is
// the key itself, and each later one is derived from the one before it.
void TinyAes::KeyExpansion(uint8_t* roundKeys, const uint8_t* key) const {
    std::copy_n(key, kBlockBytes, roundKeys);
    uint8_t roundConstant = 1;
    for (unsigned round = 1; round <= kRounds; ++round, roundConstant = TimesX(roundConstant)) {
        uint8_t* current = roundKeys + size_t{round} * kBlockBytes;
        const uint8_t* previous = current - kBlockBytes;
        const uint8_t* lastWord = current - kSide;
        for (unsigned i = 0; i < kSide; ++i) {
            // `lastWord` is the end of the previous round key. Its bytes are rotated by one and
            // substituted before they are mixed into the first word; each other word takes in the
            // word just before it.
            current[i] = previous[i] ^ kSBox[lastWord[(i + 1) % kSide]];
        }
        current[0] ^= roundConstant;
        for (unsigned i = kSide; i < kBlockBytes; ++i) {
            current[i] = previous[i] ^ current[i - kSide];
        }
    }
}

void TinyAes::Cipher(State* state, const uint8_t* roundKeys) const {
    AddRoundKey(0, state, roundKeys);
    for (uint8_t round = 1; round <= kRounds; ++round) {
        SubBytes(state);
        ShiftRows(state);
        // The last round has no column mixing. InvCipher skips it in the same round, which is the
        // first one it undoes.
        if (round != kRounds) {
            MixColumns(state);
        }
        AddRoundKey(round, state, roundKeys);
    }
}

void TinyAes::InvCipher(State* state, const uint8_t* roundKeys) const {
    for (uint8_t round = kRounds; round >= 1; --round) {
        AddRoundKey(round, state, roundKeys);
        if (round != kRounds) {
            InvMixColumns(state);
        }
        InvShiftRows(state);
        InvSubBytes(state);
    }
    AddRoundKey(0, state, roundKeys);
}

// Adding a round key is the XOR of one block, so the IV helper serves here too.
void TinyAes::AddRoundKey(uint8_t round, State* state, const uint8_t* roundKeys) const {
    XorWithIv(reinterpret_cast<uint8_t*>(state), roundKeys + size_t{round} * kBlockBytes);
}

void TinyAes::SubBytes(State* state) const {
    Substitute(*state, kSBox);
}

void TinyAes::InvSubBytes(State* state) const {
    Substitute(*state, kInvSBox);
}

void TinyAes::ShiftRows(State* state) const {
    RotateRows(*state, 1);
}

void TinyAes::InvShiftRows(State* state) const {
    RotateRows(*state, kSide - 1);
}

void TinyAes::MixColumns(State* state) const {
    for (auto& column : *state) {
        const uint8_t old[kSide] = {column[0], column[1], column[2], column[3]};
        for (unsigned row = 0; row < kSide; ++row) {
            const uint8_t next = old[(row + 1) % kSide];
            // This is 2a + 3b + c + d in GF(2^8). As 3b is 2b + b, one doubling of a ^ b is
            // enough.
            column[row] = TimesX(old[row] ^ next) ^ next ^ old[(row + 2) % kSide] ^ old[(row + 3) % kSide];
        }
    }
}

// The inverse polynomial is the forward one times 4x^2 + 5.
void TinyAes::InvMixColumns(State* state) const {
    for (auto& column : *state) {
        for (unsigned row = 0; row < 2; ++row) {
            // Multiplying by 4x^2 + 5 turns a into 5a + 4c, which is a plus 4(a + c). The same
            // term corrects both rows of the pair, and the forward step then completes the
            // inverse.
            const uint8_t term = TimesX(TimesX(column[row] ^ column[row + 2]));
            column[row] ^= term;
            column[row + 2] ^= term;
        }
    }
    MixColumns(state);
}

uint8_t TinyAes::Xtime(uint8_t value) const {
    return TimesX(value);
}

uint8_t TinyAes::Multiply(uint8_t a, uint8_t b) const {
    return Product(a, b);
}

void TinyAes::XorWithIv(uint8_t* block, const uint8_t* iv) const {
    for (unsigned i = 0; i < kBlockBytes; ++i) {
        block[i] ^= iv[i];
    }
}

}  // namespace DodazOreduz::Speech::Utils
