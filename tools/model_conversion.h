#pragma once

#include <string>

namespace DodazOreduz::Tools {

enum class ModelForm { kText, kBinary, kHalf };

// Writes a full-precision nnet2 model, text or binary, in another form. Its version record, if any, is kept.
// Throws if it cannot.
void ConvertModel(const std::string& from, const std::string& to, ModelForm form);

}  // namespace DodazOreduz::Tools
