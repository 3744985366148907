#pragma once

#include <json/value.h>

#include <cstdint>
#include <cstdlib>

#include "utils/string_util.h"

// Configuration files write most values as strings, so these read a number or a bool through its text. A missing
// value gives 0 or false; an array or an object throws Json::LogicError.
namespace DodazOreduz::Speech::Asr {

inline void ReadText(const Json::Value& value, int& out) {
    out = static_cast<int>(std::strtol(value.asString().c_str(), nullptr, 10));
}

// Keeps the low 16 bits.
inline void ReadText(const Json::Value& value, int16_t& out) {
    int wide = 0;
    ReadText(value, wide);
    out = static_cast<int16_t>(wide);
}

inline void ReadText(const Json::Value& value, float& out) {
    out = Utils::StringUtil::LeadingFloat(value.asString());
}

inline void ReadText(const Json::Value& value, bool& out) {
    out = value.asString() == "true";
}

}  // namespace DodazOreduz::Speech::Asr
