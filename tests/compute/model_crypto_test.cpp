#include "compute/model_crypto.h"

#include <numeric>

#include "decryption/tail_cipher.h"
#include "executor_fixture.h"
#include "support/scoped_env.h"
#include "utils/resource_key.h"

namespace DodazOreduz::Speech::Utils {
namespace {

using Asr::ModelCrypto;

class EncryptedModel : public ExecutorFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(ModelCrypto::CreateModelCrypto());
        ModelCrypto::InitNnetDecryptConfig(mConfig.nnet_decrypt_config_);
    }

    void TearDown() override { ModelCrypto::ReleaseModelCrypto(); }

    std::string DecryptFile(const std::string& bytes) {
        WriteModel(bytes);
        uint32_t size = 0;
        const auto plain = mConfig.nnet_decrypt_config_.file_decryptor_(mConfig.model_path_, size);
        return plain ? std::string(plain.get(), size) : "(refused)";
    }

    Testing::ScopedEnv mKey{kResourceKeyVariable, Testing::kTestResourceKey};
};

TEST_F(EncryptedModel, OnlyTheTailIsDecrypted) {
    const std::pair<size_t, size_t> headOfLength[] = {{97, 0}, {100, 3}, {196, 95}, {1096, 950}, {1000096, 950000}};
    for (const auto& [length, head] : headOfLength) {
        std::string model(length - 96, '\0');
        std::iota(model.begin(), model.end(), 'a');
        const auto tail = DecryptionStandIn::Encrypt({model.begin() + head, model.end()}).value();
        EXPECT_TRUE(DecryptFile(model.substr(0, head).append(tail.begin(), tail.end())) == model) << length;
    }
    EXPECT_EQ(DecryptFile(std::string(96, 'x')), "(refused)");
    EXPECT_TRUE(mLog.Contains("get encrypt buffer failed"));
    EXPECT_EQ(DecryptFile(""), "(refused)");
    EXPECT_TRUE(mLog.Contains("file len is invalid"));
}

TEST_F(EncryptedModel, BuffersAreDecryptedWhole) {
    const auto& decrypt = mConfig.nnet_decrypt_config_.buffer_decryptor_;
    uint32_t size = 0;
    const auto plain = decrypt(DecryptionStandIn::Encrypt({'o', 'k'}).value(), size);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain.get(), size), "ok");
    EXPECT_FALSE(decrypt(DecryptionStandIn::Encrypt({}).value(), size));
    EXPECT_FALSE(decrypt({1, 2, 3}, size));
}

TEST_F(EncryptedModel, NeedsTheServiceAndTheKey) {
    const std::string packed = Testing::PackEncryptedModel("a model");
    ModelCrypto::ReleaseModelCrypto();
    EXPECT_EQ(DecryptFile(packed), "(refused)");
    EXPECT_TRUE(ModelCrypto::CreateModelCrypto());
    EXPECT_TRUE(ModelCrypto::CreateModelCrypto());
    EXPECT_EQ(DecryptFile(packed), "a model");

    const std::string otherKey(64, '1');
    for (const char* key : {otherKey.c_str(), static_cast<const char*>(nullptr)}) {
        const Testing::ScopedEnv setting(kResourceKeyVariable, key);
        EXPECT_EQ(DecryptFile(packed), "(refused)");
    }
}

TEST_F(EncryptedModel, ScoresLikeThePlainOneIfLoadedFromMemory) {
    WriteModel(Testing::PackEncryptedModel(SmallNpuModel().Bytes()));
    mConfig.nnet_decrypt_config_.is_encrypted_ = true;
    ASSERT_EQ(Open(), kNnetSuccess);
    EXPECT_EQ(Compute({{3, 4}}), kNnetFailure) << "the SDK is given the path of a file that it cannot read";

    mConfig.init_type_ = 1;
    ASSERT_EQ(Open(), kNnetSuccess);
    ExpectSmallModelWorks();

    mConfig.nnet_decrypt_config_.file_decryptor_ = nullptr;
    ASSERT_EQ(Open(), kNnetSuccess);
    EXPECT_EQ(Compute({{3, 4}}), kNnetFailure);
}

TEST_F(EncryptedModel, RunningOutOfMemoryOnTheExecutorsThreadFailsTheLoad) {
    WriteModel("a model");
    mConfig.init_type_ = 1;
    mConfig.load_async_ = true;
    mConfig.nnet_decrypt_config_.is_encrypted_ = true;
    mConfig.nnet_decrypt_config_.file_decryptor_ = [](const std::string&, uint32_t&) -> std::shared_ptr<char> {
        throw std::bad_alloc();
    };
    ASSERT_EQ(Open(), kNnetSuccess);
    EXPECT_EQ(Compute({{3, 4}}), kNnetFailure);
    EXPECT_EQ(mComputer->LoadModel(kPatienceMs), kNnetFailure) << "half a load is no load";
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
