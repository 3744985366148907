#pragma once

#include "compute/computer_config.h"

namespace DodazOreduz::Speech::Asr {

// The process's one connection to the platform's decryption service. It opens model files whose last twentieth
// is encrypted. Any thread may call; decryptions run one after another.
class ModelCrypto {
public:
    // Opens the service's library unless it is open already.
    static bool CreateModelCrypto();

    // Waits for a running decryption and closes the library.
    static void ReleaseModelCrypto();

    // Installs both decryptors and leaves is_encrypted_ to the caller. They fail while the library is closed.
    static void InitNnetDecryptConfig(Utils::NnetDecryptConfig& config);
};

}  // namespace DodazOreduz::Speech::Asr
