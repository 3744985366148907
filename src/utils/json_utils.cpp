#include "utils/json_utils.h"

namespace DodazOreduz::Speech::Utils {
namespace {

template <typename T>
bool LoadIf(bool fits, const Json::Value& value, T& out) {
    if (fits) {
        out = value.as<T>();
    }
    return fits;
}

}  // namespace

bool JsonUtils::Load(const Json::Value& value, int32_t& out) {
    return LoadIf(value.isInt(), value, out);
}

bool JsonUtils::Load(const Json::Value& value, uint32_t& out) {
    return LoadIf(value.isUInt(), value, out);
}

bool JsonUtils::Load(const Json::Value& value, float& out) {
    return LoadIf(value.isNumeric(), value, out);
}

bool JsonUtils::Load(const Json::Value& value, bool& out) {
    return LoadIf(value.isBool(), value, out);
}

bool JsonUtils::Load(const Json::Value& value, std::string& out) {
    return LoadIf(value.isString(), value, out);
}

const Json::Value& JsonUtils::Member(const Json::Value& object, const std::string& key) {
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

void JsonUtils::LoadStringKeyArrayValueMap(const Json::Value& object,
                                           std::map<std::string, std::vector<std::string>>& out) {
    if (!object.isObject()) {
        return;
    }
    for (const std::string& name : object.getMemberNames()) {
        std::vector<std::string> list;
        if (!Load1DVectorData(object[name], list)) {
            ASR_LOGE("load string vector failed, %{public}s", name.c_str());
        } else if (!list.empty()) {
            out.emplace(name, std::move(list));
        }
    }
}

}  // namespace DodazOreduz::Speech::Utils
