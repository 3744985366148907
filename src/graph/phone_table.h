#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// The phones of an acoustic model. Ids fit 16 bits.
struct PhoneTable {
    std::unordered_map<std::string, int> ids;
    std::vector<int> consonantIds;  // Both in file order.
    std::vector<int> silenceIds;
    int maxId = 0;
};

// Reads "phones.txt": on each line a name, a space and an id. Lines that begin with '#' are skipped, as a build
// numbers its own disambiguation symbols. Fails on more than 512 lines, an id out of range, or a table without "SIL".
std::optional<PhoneTable> ReadPhoneDict(const std::string& path);

bool IsSilencePhone(std::string_view name);
bool IsConsonantPhone(std::string_view name);

}  // namespace DodazOreduz::Speech::Asr
