/*
 * Builds the JSON text for a matched command and for the case that none was confident.
 */
#include "postprocess/command_result.h"

#include <json/value.h>

#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {

std::string CommandResult(const MatchedWord& command) {
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kRaw;
    // The append creates the array and returns a reference to its new element, so the fields set
    // below end up in `result`.
    Json::Value& item = result[ResultKey::kResult].append(Json::objectValue);
    item[ResultKey::kConfidence] = command.score;
    item[ResultKey::kWord] = command.text;
    return result.toStyledString();
}

std::string UnconfidentCommandResult() {
    Json::Value result;
    result[ResultKey::kResultType] = ResultType::kUnconfident;
    return result.toStyledString();
}

}  // namespace DodazOreduz::Speech::Asr
