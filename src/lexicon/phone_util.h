#pragma once

#include <string>
#include <vector>

namespace DodazOreduz::Speech::Utils {

class PhoneUtil {
public:
    // Reads a table of "name id" lines into a vector indexed by id; ids without a line get an empty name.
    // Leaves `id2phone` as it was if the file is missing or too long, or holds an id outside 0 to 65,535.
    static void ReadId2Phone(const std::string& path, std::vector<std::string>& id2phone);

    // Keeps only the Chinese characters of a UTF-8 text. Invalid UTF-8 leaves nothing.
    static void TrimNonChn(std::string& text);
};

}  // namespace DodazOreduz::Speech::Utils
