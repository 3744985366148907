#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dodaz_asr/tiny_aes.h"

namespace DodazOreduz::Speech::Utils {

// Encrypts and decrypts resource files as a whole: AES-128-CBC with PKCS#7 padding and nothing around it.
//
// Key and initialisation vector come from the environment variable DODAZ_ASR_RESOURCE_KEY, 64 hex digits, read at
// construction; without them every operation fails. Failures are logged, nothing throws, and one object may serve
// several threads.
class Crypt {
public:
    // The limit on a file that is converted into another, and on the buffer-to-buffer form.
    static constexpr unsigned int kMaxBytes = 20 * 1024 * 1024;

    Crypt();
    ~Crypt();  // NOLINT(performance-trivially-destructible): exported; hosts link against it.

    // These three write through WriteBufferToFile: they have worked if the target exists afterwards.
    void Encrypt(const std::string& plainPath, const std::string& cipherPath);
    void Encrypt(std::shared_ptr<char> plain, unsigned int length, const std::string& cipherPath);
    void Decrypt(const std::string& cipherPath, const std::string& plainPath);

    // `plain` must have room for the whole file, padding included.
    bool Decrypt(const std::string& cipherPath, std::shared_ptr<char> plain, unsigned int size,
                 unsigned int& plainLength);

    // Decrypts `cipher` in place and copies it, with its padding, to `out`. The lengths must be equal.
    bool Decrypt(std::shared_ptr<char> cipher, unsigned int cipherLength, std::shared_ptr<char> out,
                 unsigned int outLength);

    // In place; `plainLength` leaves the padding out.
    bool DecryptBuffer(std::shared_ptr<char> cipher, unsigned int length, unsigned int& plainLength);

    // Writes the file unless it exists. Threads and processes may race for it: it appears complete or not at all.
    static void WriteBufferToFile(const std::string& path, std::shared_ptr<char> bytes, unsigned int length);

private:
    bool InitAes(AesInfo& info) const;
    bool RunInverseCipher(char* bytes, unsigned int length) const;
    void PadEncryptAndWrite(const std::shared_ptr<char>& bytes, unsigned int length, const std::string& path) const;

    uint8_t mKey[TinyAes::kBlockBytes] = {};
    uint8_t mIv[TinyAes::kBlockBytes] = {};
    bool mHasKey = false;
};

}  // namespace DodazOreduz::Speech::Utils
