#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {

// Typed reads of JSON values into int, unsigned, float, bool and string.
// A value of another type leaves the output untouched; nothing throws.
class JsonUtils {
public:
    static bool Load(const Json::Value& value, int32_t& out);
    static bool Load(const Json::Value& value, uint32_t& out);
    static bool Load(const Json::Value& value, float& out);
    static bool Load(const Json::Value& value, bool& out);
    static bool Load(const Json::Value& value, std::string& out);

    // The member, or the null value if it is missing or `object` is no object.
    static const Json::Value& Member(const Json::Value& object, const std::string& key);

    // All elements or none.
    template <typename T>
    static bool Load1DVectorData(const Json::Value& array, std::vector<T>& out) {
        if (!array.isArray()) {
            return false;
        }
        std::vector<T> elements(array.size());
        for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
            if (!Load(array[i], elements[i])) {
                return false;
            }
        }
        out = std::move(elements);
        return true;
    }

    template <typename T>
    static void Load1DVectorData(const Json::Value& object, const std::string& key, std::vector<T>& out) {
        Load1DVectorData(Member(object, key), out);
    }

    // All rows or none.
    template <typename T>
    static void Load2DVectorData(const Json::Value& object, const std::string& key, std::vector<std::vector<T>>& out) {
        const Json::Value& array = Member(object, key);
        if (!array.isArray()) {
            return;
        }
        std::vector<std::vector<T>> rows(array.size());
        for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
            if (!Load1DVectorData(array[i], rows[i])) {
                ASR_LOGE("load index %{public}u failed", i);
                return;
            }
        }
        out = std::move(rows);
    }

    template <typename T>
    static void LoadVectorIndex(const Json::Value& array, uint32_t index, T& out) {
        if (array.isArray() && index < array.size()) {
            Load(array[index], out);
        }
    }

    // Adds the members that hold a non-empty list of strings, keeping the entries that `out` has.
    static void LoadStringKeyArrayValueMap(const Json::Value& object,
                                           std::map<std::string, std::vector<std::string>>& out);

private:
    static constexpr char kLogTag[] = "JsonUtils";
};

}  // namespace DodazOreduz::Speech::Utils
