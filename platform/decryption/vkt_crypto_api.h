#pragma once

// The entry points of the model-decryption service. The result is 0 for success.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {

int LoadEncryptedModelFromBuffer(const std::vector<uint8_t>& cipher, std::vector<uint8_t>& plain);

// The engine never calls this, but refuses a library without it.
int LoadEncryptedModelFromFile(const std::string& path, std::vector<uint8_t>& plain);
}
