#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/io/error.h"
#include "toolkit/matrix/matrix.h"

namespace kaldi::nnet3 {

// The fields of a component's record, by token. Which of them a record has depends on the version and the options of
// its training, so all are read and a component takes those that it needs.
class ComponentRecord {
public:
    // Reads from after the opening token to the end of the record. Raises a toolkit error if it is malformed.
    ComponentRecord(std::istream& is, bool binary, bool half, std::string type);

    // Moves a field's value out. T is bool, int32 (dimensions), BaseFloat, an integer list, a vector or a matrix.
    // A field that is missing, and has no `absent` value, raises a toolkit error.
    template <typename T>
    T Take(std::string_view token, std::optional<T> absent = std::nullopt) {
        const auto field = mFields.find(token);
        T* value = field != mFields.end() ? std::get_if<T>(&field->second) : nullptr;
        if (value == nullptr && !absent) {
            KALDI_ERROR(mType, " lacks its field ", token);
        }
        return std::move(value != nullptr ? *value : *absent);
    }

    // Raises a toolkit error unless the condition holds.
    void Require(bool consistent) const;

private:
    using Value = std::variant<bool, int32, BaseFloat, std::vector<int32>, Vector<BaseFloat>, Matrix<BaseFloat>>;

    Value ReadValue(std::istream& is, bool binary, bool half, std::string_view token) const;

    std::string mType;
    std::map<std::string, Value, std::less<>> mFields;
};

}  // namespace kaldi::nnet3
