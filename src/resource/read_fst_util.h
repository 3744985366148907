#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

class ReadFstUtil {
public:
    // The text of a symbol table without the version record at its end, which OpenFst would stumble on.
    // Empty if the file cannot be read, or has a line that is neither blank nor a symbol with its id.
    static std::string ReadFstString(const std::string& path);
};

}  // namespace DodazOreduz::Speech::Asr
