#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace DodazOreduz::Speech::Utils {

// The environment variable that holds the key of the encrypted resources: 64 hex digits, key then IV.
inline constexpr char kResourceKeyVariable[] = "DODAZ_ASR_RESOURCE_KEY";

struct ResourceKey {
    std::array<uint8_t, 16> key;
    std::array<uint8_t, 16> iv;
};

// Empty if the variable is unset or malformed. Never log the result.
std::optional<ResourceKey> ReadResourceKey();

}  // namespace DodazOreduz::Speech::Utils
