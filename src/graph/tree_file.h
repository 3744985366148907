#pragma once

#include <string>

namespace kaldi {
class ContextDependency;
}

namespace DodazOreduz::Speech::Asr {

// Reads a binary decision tree. An encrypted file has at most 5,000,000 bytes, and may end in a line feed and a version
// record, which are not encrypted. False if the file cannot be read or decrypted; throws if the tree is damaged.
bool ReadTreeFile(const std::string& path, bool unencrypted, kaldi::ContextDependency& tree);

}  // namespace DodazOreduz::Speech::Asr
