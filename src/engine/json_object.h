#pragma once

#include <json/value.h>

#include <optional>
#include <string>

#include "utils/string_util.h"

// The JSON objects that hosts and decoders hand to the engine.
namespace DodazOreduz::Speech::Asr {

// Nothing unless the text is a JSON object.
inline std::optional<Json::Value> ParseJsonObject(const std::string& text) {
    Json::Value value;
    if (!Utils::StringUtil::ParseJsonStr(text, value) || !value.isObject()) {
        return std::nullopt;
    }
    return value;
}

// Nothing unless the member is there and has the type: bool, int or std::string.
template <typename T>
std::optional<T> Member(const Json::Value& object, const char* key) {
    const Json::Value& value = object[key];
    return value.is<T>() ? std::optional<T>(value.as<T>()) : std::nullopt;
}

// The same into `out`, which otherwise keeps its value.
template <typename T>
bool ReadMember(const Json::Value& object, const char* key, T& out) {
    const std::optional<T> value = Member<T>(object, key);
    out = value.value_or(out);
    return value.has_value();
}

}  // namespace DodazOreduz::Speech::Asr
