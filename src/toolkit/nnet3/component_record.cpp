/*
 * Reads the fields of one component's record into a map, from which the component then takes by
 * token those it needs. The constructor reads tokens until one closes the record, and ReadValue
 * chooses by token, and for matrices also by the component's type, what to read after each. A
 * value read as the wrong type would leave the stream out of step for the tokens that follow.
 */
#include "toolkit/nnet3/component_record.h"

#include <algorithm>

#include "toolkit/io/basic_io.h"

namespace kaldi::nnet3 {
namespace {

// A value does not tell its own type, so its token must. A token that is not listed here is followed by one number.
constexpr std::string_view kFlags[] = {"<AddLogStddev>", "<Continuous>",        "<DropoutPerFrame>",
                                       "<IsGradient>",   "<NormBasedClipping>", "<TestMode>",
                                       "<UseDropout>",   "<UseNaturalGradient>"};
constexpr std::string_view kDimensions[] = {"<BlockDim>", "<Dim>", "<InputDim>", "<OutputDim>"};
constexpr std::string_view kPairs[] = {"<AlphaInOut>", "<RankInOut>"};
constexpr std::string_view kLists[] = {"<ColumnMap>", "<Sizes>", "<TimeOffsets>"};
constexpr std::string_view kVectors[] = {
    "<Bias>",   "<BiasParams>",       "<DerivAvg>",       "<DerivSum>",  "<OderivRms>", "<Offsets>",  "<Params>",
    "<Scales>", "<SelfRepairConfig>", "<SelfRepairProb>", "<StatsMean>", "<StatsVar>",  "<ValueAvg>", "<ValueSum>"};

template <size_t N>
bool IsOneOf(std::string_view token, const std::string_view (&tokens)[N]) {
    return std::find(tokens, tokens + N, token) != tokens + N;
}

// The same token can hold a matrix in one type and a vector in another: Params is a matrix in a
// LinearComponent, while a type not named here finds it in kVectors. ReadValue must therefore ask
// here before it looks at kVectors.
bool IsMatrix(std::string_view token, std::string_view type) {
    if (type == "LstmNonlinearityComponent") {
        return token == "<Params>" || token == "<ValueAvg>" || token == "<DerivAvg>";
    }
    return token == (type == "LinearComponent" ? "<Params>" : "<LinearParams>");
}

template <typename Array>
Array ReadArray(std::istream& is, bool binary, bool half) {
    Array array;
    array.Read(is, binary, false, half);
    return array;
}

}  // namespace

ComponentRecord::ComponentRecord(std::istream& is, bool binary, bool half, std::string type) : mType(std::move(type)) {
    const std::string closing = "</" + mType + ">";
    const std::string oldClosing = "<" + mType + ">";
    std::string token;
    for (ReadToken(is, binary, &token); token != closing && token != oldClosing; ReadToken(is, binary, &token)) {
        // The loop condition has already caught both accepted endings, so a token with a slash
        // here closes something else.
        if (token.front() != '<' || token.back() != '>' || token[1] == '/') {
            FailOnToken(closing, token);
        }
        // A token that occurs twice keeps its last value.
        mFields[token] = ReadValue(is, binary, half, token);
    }
}

void ComponentRecord::Require(bool consistent) const {
    if (!consistent) {
        KALDI_ERROR("Invalid parameters in ", mType);
    }
}

ComponentRecord::Value ComponentRecord::ReadValue(std::istream& is, bool binary, bool half,
                                                  std::string_view token) const {
    if (IsMatrix(token, mType)) {
        return ReadArray<Matrix<BaseFloat>>(is, binary, half);
    }
    if (IsOneOf(token, kVectors)) {
        return ReadArray<Vector<BaseFloat>>(is, binary, half);
    }
    if (IsOneOf(token, kLists)) {
        std::vector<int32> list;
        ReadIntegerVector(is, binary, &list);
        return list;
    }
    // If the next character opens another token, no value was written, and the flag counts as
    // true.
    if (IsOneOf(token, kFlags)) {
        // Some flags are set by their token alone.
        return Peek(is, binary) == '<' || ReadBasicType<bool>(is, binary);
    }
    if (IsOneOf(token, kDimensions)) {
        // Kept as int32, since Take finds a field only under the exact type that it was stored as.
        return ReadBasicType<int32>(is, binary);
    }
    // The other integers are of no use here, and they pass as reals of the same size.
    if (IsOneOf(token, kPairs)) {
        // The first number of a pair is read and dropped to reach the second, which the return
        // below keeps.
        ReadBasicType<BaseFloat>(is, binary);
    }
    return ReadBasicType<BaseFloat>(is, binary);
}

}  // namespace kaldi::nnet3
