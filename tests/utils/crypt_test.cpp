/*
 * Holds the AES-CBC cipher to known vectors, then runs whole files through the encryption built on
 * it. All but the first test share a fixture that puts a key into the environment and makes
 * ciphers in a temporary directory. Several tests end by listing that directory, so a stray or
 * half-made output fails them too.
 */
#include "dodaz_asr/crypt.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "support/files.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "utils/resource_key.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using namespace Testing;
using testing::ElementsAre;

std::string FromHex(const std::string& digits) {
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<uint8_t*>(text.data());
}

// The pointer shares ownership of nothing, so it never frees the text; the string must outlive it
// and must not grow meanwhile.
std::shared_ptr<char> Borrow(std::string& text) {
    return {std::shared_ptr<void>(), text.data()};
}

TEST(TinyAes, MatchesThePublishedBlockAndChain) {
    const struct {
        std::string key, iv, plain, cipher;
    } cases[] = {
        // FIPS-197 C.1; a zero IV makes CBC the bare cipher.
        {"000102030405060708090a0b0c0d0e0f", std::string(32, '0'), "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        // SP 800-38A F.2.1.
        {"2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
    };
    const TinyAes aes;
    for (const auto& c : cases) {
        std::string key = FromHex(c.key);
        std::string iv = FromHex(c.iv);
        std::string data = FromHex(c.plain);
        AesInfo info{};
        aes.Init(&info, Bytes(key), 16, Bytes(iv), 16);
        // One block per call: the second block comes out right only if the chain is carried from
        // call to call.
        for (size_t at = 0; at < data.size(); at += 16) {
            aes.EncryptBuffer(&info, Bytes(data) + at, 16);
        }
        EXPECT_EQ(data, FromHex(c.cipher));
        // Encryption has moved the chain on, so decryption needs the first IV again.
        aes.Init(&info, Bytes(key), 16, Bytes(iv), 16);
        aes.DecryptBuffer(&info, Bytes(data), data.size());
        EXPECT_EQ(data, FromHex(c.plain));
    }
    EXPECT_EQ(aes.Multiply(0x57, 0x13), 0xFE);  // FIPS-197 4.2.1.
}

class CryptTest : public testing::Test {
protected:
    // The file that Crypt makes of `plain`.
    std::string Encrypted(std::string plain) {
        std::string path = mDir / ("cipher" + std::to_string(mCount++));
        mCrypt.Encrypt(Borrow(plain), plain.size(), path);
        return path;
    }

    // Declared before mCrypt, so that the key is set before mCrypt is built.
    ScopedEnv mKey{kResourceKeyVariable, kTestResourceKey};
    TempDir mDir;
    Crypt mCrypt;
    int mCount = 0;
};

TEST_F(CryptTest, FileIsPaddedCbcAndEveryFormDecryptsIt) {
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    WriteFile(mDir / "plain", plain);
    mCrypt.Encrypt(mDir / "plain", mDir / "cipher");
    std::string cipher = ReadFile(mDir / "cipher");
    // A text of one whole block still gets a full block of padding, so 16 bytes become 32. The
    // first half is the first cipher block of the chain vector above.
    EXPECT_EQ(cipher, FromHex("7649abac8119b246cee98e9b12e9197d8964e0b149c10b7b682e6e39aaeb731c"));
    EXPECT_EQ(ReadFile(Encrypted(plain)), cipher);

    mCrypt.Decrypt(mDir / "cipher", mDir / "back");
    EXPECT_EQ(ReadFile(mDir / "back"), plain);

    std::string out(32, '?');
    unsigned length = 0;
    // The room must hold the padded 32 bytes, though only 16 come out as text.
    EXPECT_FALSE(mCrypt.Decrypt(mDir / "cipher", Borrow(out), 31, length));
    ASSERT_TRUE(mCrypt.Decrypt(mDir / "cipher", Borrow(out), 32, length));
    EXPECT_EQ(out.substr(0, length), plain);

    out.assign(32, '?');
    EXPECT_FALSE(mCrypt.Decrypt(Borrow(cipher), 32, Borrow(out), 16));
    EXPECT_FALSE(mCrypt.Decrypt(Borrow(cipher), 20, Borrow(out), 20));
    ASSERT_TRUE(mCrypt.Decrypt(Borrow(cipher), 32, Borrow(out), 32));
    EXPECT_EQ(out, plain + std::string(16, '\x10'));
}

TEST_F(CryptTest, OnlyTheLastByteOfThePaddingIsChecked) {
    // The last byte says how many of the 16 to drop: 0 keeps all, 15 leaves one, and from 16 up
    // the block is refused, written here as -1. 0xFF is negative where char is signed and must
    // still count as large.
    const std::pair<char, int> lastByteAndLength[] = {{0, 16}, {1, 15}, {15, 1}, {16, -1}, {17, -1}, {'\xFF', -1}};
    for (const auto& [last, expected] : lastByteAndLength) {
        std::string block = ReadFile(Encrypted(std::string(15, 'x') + last)).substr(0, 16);
        unsigned length = 0;
        EXPECT_EQ(mCrypt.DecryptBuffer(Borrow(block), 16, length) ? static_cast<int>(length) : -1, expected);
    }
}

TEST_F(CryptTest, FilesOfABadSizeAreRefused) {
    // An empty file, one that is 16 bytes over the limit, and a size whose low 32 bits are just
    // 16, which would pass if it were narrowed.
    for (const uint64_t size : {uint64_t{0}, uint64_t{Crypt::kMaxBytes} + 16, (uint64_t{1} << 32U) + 16}) {
        WriteFile(mDir / "in", "");
        std::filesystem::resize_file(mDir / "in", size);
        const LogCapture log;
        mCrypt.Encrypt(mDir / "in", mDir / "out");
        mCrypt.Decrypt(mDir / "in", mDir / "out");
        EXPECT_EQ(log.Count("plain file size error"), 2U) << size;
    }
    WriteFile(mDir / "in", std::string(17, 'x'));
    mCrypt.Decrypt(mDir / "in", mDir / "out");
    EXPECT_THAT(ListDir(mDir.Path()), ElementsAre("in"));
}

TEST_F(CryptTest, RacingDecryptionsLeaveOneCompleteFileWhichIsThenKept) {
    const std::string plain(100'001, 'p');
    const std::string cipher = Encrypted(plain);
    std::vector<std::thread> threads(6);
    for (auto& thread : threads) {
        thread = std::thread([&] {
            mCrypt.Decrypt(cipher, mDir / "plain");
            // Each thread reads as soon as its own call returns, so the file must be complete by
            // then even if another thread made it.
            EXPECT_TRUE(ReadFile(mDir / "plain") == plain);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(ListDir(mDir.Path()), ElementsAre("cipher0", "plain"));

    mCrypt.Decrypt(Encrypted("other"), mDir / "plain");
    EXPECT_TRUE(ReadFile(mDir / "plain") == plain);
}

TEST_F(CryptTest, NothingWorksWithoutAWellFormedKeyAndTheKeyIsNotLogged) {
    const std::string cipher = Encrypted("text");
    const std::string key = kTestResourceKey;
    // No key, a key one digit short, one with two digits too many, and one of the right length
    // whose last digit is not hex.
    for (const std::string& setting : {std::string(), key.substr(1), key + "00", key.substr(1) + "g"}) {
        const ScopedEnv env(kResourceKeyVariable, setting.empty() ? nullptr : setting.c_str());
        const LogCapture log;
        Crypt().Encrypt(cipher, mDir / "out");
        Crypt().Decrypt(cipher, mDir / "out");
        EXPECT_EQ(log.Count(kResourceKeyVariable), 2U);
        // These eight characters occur in each of the three malformed keys, so a log of any of
        // them would be noticed.
        EXPECT_FALSE(log.Contains(key.substr(4, 8)));
        EXPECT_THAT(ListDir(mDir.Path()), ElementsAre("cipher0"));
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
