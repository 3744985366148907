#include "utils/resource_key.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace DodazOreduz::Speech::Utils {

std::optional<ResourceKey> ReadResourceKey() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the library never changes the environment.
    const char* digits = std::getenv(kResourceKeyVariable);
    ResourceKey result{};
    if (digits == nullptr || std::string_view(digits).size() != 2 * (result.key.size() + result.iv.size())) {
        return std::nullopt;
    }
    for (auto* half : {&result.key, &result.iv}) {
        for (uint8_t& byte : *half) {
            if (std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
                return std::nullopt;
            }
            digits += 2;
        }
    }
    return result;
}

}  // namespace DodazOreduz::Speech::Utils
