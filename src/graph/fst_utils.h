#pragma once

#include <string>

// Small helpers that the steps of a graph build share.
namespace DodazOreduz::Speech::Asr::FstUtils {

inline constexpr char kSilPhone[] = "SIL";

// Empty if the text cannot be converted.
std::string ToUtf8(const std::u16string& text);
std::u16string ToUtf16(const std::string& text);

// The longest start of `text` that ends between two characters and holds at most `maxBytes` bytes. A text longer than
// that which is not UTF-8 gives an empty result.
std::string CutToFit(const std::string& text, size_t maxBytes);

// True if `path` exists or could be made, as a folder for its owner alone. Makes only the last component.
bool EnsurePrivateDir(const std::string& path);

// True if `copy` exists or could be made by decrypting `source`. Its folder is made as a private one.
bool EnsureDecryptedCopy(const std::string& source, const std::string& copy);

}  // namespace DodazOreduz::Speech::Asr::FstUtils
