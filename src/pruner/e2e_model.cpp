/*
 * Turns the text of an end-to-end keyword model into its block of the DSP resource. ParseE2EModel
 * reads the lines strictly in order, two parameters and then a head and a value line for each
 * array, and gives up at the first that does not fit. PackE2EModel joins the result with settings
 * from Kws1ModelInfo, pads it and puts the size in front.
 */
#include "pruner/e2e_model.h"

#include <algorithm>
#include <sstream>

#include "lexicon/text_lines.h"
#include "pruner/dsp_bytes.h"
#include "pruner/text_input.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

using Speech::Utils::Contains;

constexpr char kLogTag[] = "AcE2EInfo";
constexpr uint32_t kMaxModelBytes = 204800;
constexpr size_t kSpareParameters = 5;
constexpr std::string_view kLengthKey = "length:";
constexpr std::string_view kBitsKey = "bits:";

// One separator follows the key, which must be on the line.
bool ReadValue(std::string_view line, std::string_view key, int32_t& value) {
    // In "length: 4 bits: 7" the bits value starts at 10 + 5 + 1 = 16. The bound matters when the
    // key ends the line: substr would throw for a start beyond the end, and so gets an empty rest
    // instead.
    value = ToInt(line.substr(std::min(line.find(key) + key.size() + 1, line.size())));
    if (value == 0) {
        ASR_LOGW("value is error");
        return false;
    }
    return true;
}

// Takes exactly one line, whether or not the key is on it, so the keys must come in the order in
// which they are asked for.
bool ReadKeyValue(std::istream& in, std::string_view key, int32_t& value) {
    std::string line;
    if (!std::getline(in, line)) {
        ASR_LOGW("read from e2e model error");
        return false;
    }
    if (!Contains(line, key)) {
        ASR_LOGW("can not find key");
        return false;
    }
    return ReadValue(line, key, value);
}

bool ReadLenAndQ(std::istream& in, int32_t& length, int32_t& fractionBits) {
    std::string line;
    if (!std::getline(in, line)) {
        ASR_LOGW("read Q and Len from e2e model error");
        return false;
    }
    if (!Contains(line, kLengthKey) || !Contains(line, kBitsKey)) {
        ASR_LOGW("can not find Q and len");
        return false;
    }
    // Each key is searched for on its own, so their order on the line is free.
    return ReadValue(line, kBitsKey, fractionBits) && ReadValue(line, kLengthKey, length);
}

// Expects an empty vector, since the final check compares its whole size with the length.
bool ReadArray(std::istream& in, int32_t length, std::vector<int16_t>& values) {
    std::string line;
    if (!std::getline(in, line)) {
        ASR_LOGW("read array e2e model error");
        return false;
    }
    const size_t open = line.find('{');
    const size_t close = line.find('}');
    // A missing opening brace is caught too: npos is greater than any position of the closing one.
    if (close == std::string::npos || open > close) {
        ASR_LOGW("can not find array");
        return false;
    }
    for (const std::string& piece : Speech::Utils::Pieces(line.substr(open + 1, close - open - 1), ",")) {
        values.push_back(static_cast<int16_t>(ToInt(piece)));
    }
    // A negative length becomes a huge unsigned number here and is refused as a mismatch.
    if (values.size() != static_cast<size_t>(length)) {
        ASR_LOGW("array has %{public}lu values, not %{public}d", values.size(), length);
        return false;
    }
    return true;
}

}  // namespace

std::optional<E2EModel> ParseE2EModel(const std::string& text) {
    std::istringstream in(text);
    E2EModel model;
    const bool hasContinueNum = ReadKeyValue(in, "CONTINUE_NUM", model.continueNum);
    // The short circuit leaves the second line unread if the first fails; the log then names key
    // 0, otherwise key 1.
    if (!hasContinueNum || !ReadKeyValue(in, "WAKEUP_THRESHOLD", model.wakeupThreshold)) {
        ASR_LOGW("write key:%{public}d fail", hasContinueNum ? 1 : 0);
        return std::nullopt;
    }
    int index = 0;
    for (E2EModel::Array& array : model.arrays) {
        int32_t length = 0;
        if (!ReadLenAndQ(in, length, array.fractionBits)) {
            ASR_LOGW("Write %{public}d Len and Q fail", index);
            return std::nullopt;
        }
        if (!ReadArray(in, length, array.values)) {
            ASR_LOGW("Write %{public}d array fail", index);
            return std::nullopt;
        }
        ++index;
    }
    return model;
}

std::optional<std::string> PackE2EModel(const E2EModel& model, const Kws1ModelInfo& info) {
    std::string body;
    Put<uint32_t>(body, model.continueNum, model.wakeupThreshold, info.e2eBypass, info.hiddenSize,
                  info.e2eLowThreshold);
    // Zeros for five more words bring the part before the arrays to 40 bytes.
    PutZeros(body, kSpareParameters * sizeof(uint32_t));
    for (const E2EModel::Array& array : model.arrays) {
        Put<uint32_t>(body, array.fractionBits, array.values.size());
        PutAll(body, array.values);
    }
    // Counts the marker in, so that the body and its marker together end on a multiple of 8. A
    // body of 208 bytes gets 4 more, and 212 + 4 = 216.
    const auto fill = static_cast<uint32_t>(FillFor(body.size() + kEndMarker.size()));
    PutZeros(body, fill);

    const auto size = static_cast<uint32_t>(body.size());
    ASR_LOGI("PruneE2E, E2E size:%{public}x", size);
    // The limit applies to the filled body, without the two size words and the marker.
    if (size > kMaxModelBytes) {
        ASR_LOGW("dnn Ram Size %{public}d is error", size);
        return std::nullopt;
    }
    ASR_LOGI("fillLen:%{public}u", fill);
    // For a body of 212 bytes the words are 211 and 1.
    std::string block;
    // The DSP expects the size as these two words.
    Put<uint32_t>(block, size - 1, 1);
    return block.append(body).append(kEndMarker);
}

}  // namespace DodazOreduz::Asr
