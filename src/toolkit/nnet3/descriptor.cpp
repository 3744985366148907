/*
 * Parses the text of a descriptor into a tree by recursive descent. A word followed by a bracket
 * is a function from kFunctions, whose argument letters drive the parsing; any other word goes to
 * the caller's lookup as a node's name. A function's width is worked out once its parts are
 * parsed, and text that does not fit raises an error through Require.
 */
#include "toolkit/nnet3/descriptor.h"

#include <algorithm>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"

namespace kaldi::nnet3 {
namespace {

using Kind = Descriptor::Kind;

struct Function {
    std::string_view name;
    Kind kind;
    // One letter an argument: d descriptor, D one or more of them, r real, i integer, w word.
    std::string_view arguments;
};

// Offset(x, -3), for instance, becomes a kOffset with the part x and the number -3.
constexpr Function kFunctions[] = {
    {"Append", Kind::kAppend, "D"},       {"Const", Kind::kConst, "ri"},   {"Failover", Kind::kFailover, "dd"},
    {"IfDefined", Kind::kIfDefined, "d"}, {"Offset", Kind::kOffset, "di"}, {"ReplaceIndex", Kind::kReplaceIndex, "dwi"},
    {"Round", Kind::kRound, "di"},        {"Scale", Kind::kScale, "rd"},   {"Sum", Kind::kSum, "D"},
    {"Switch", Kind::kSwitch, "D"},
};

// Everything that walks a descriptor recurses.
constexpr int kMaxDepth = 32;

class Parser {
public:
    Parser(std::string_view text, const NodeLookup& lookup) : mText(text), mRest(text), mLookup(lookup) {}

    Descriptor ParseAll() {
        Descriptor descriptor = Parse(0);
        SkipSpace();
        // Text left over, such as a second name after the first, is an error.
        Require(mRest.empty());
        return descriptor;
    }

private:
    Descriptor Parse(int depth) {
        const std::string_view name = Word();
        if (!Accept('(')) {
            // The lookup's descriptor must bring its own dim, as CheckedDim reads it for the
            // enclosing function.
            return mLookup(name);
        }
        const auto* function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                            [name](const Function& candidate) { return candidate.name == name; });
        // A plain name returns before this check, so only nested functions count towards the
        // depth, and 32 of them pass.
        Require(function != std::end(kFunctions) && depth < kMaxDepth);
        Descriptor descriptor;
        descriptor.kind = function->kind;
        for (size_t i = 0; i < function->arguments.size(); ++i) {
            Require(i == 0 || Accept(','));
            ParseArgument(function->arguments[i], depth + 1, &descriptor);
        }
        Require(Accept(')'));
        descriptor.dim = CheckedDim(descriptor);
        return descriptor;
    }

    void ParseArgument(char type, int depth, Descriptor* descriptor) {
        if (type == 'r') {
            descriptor->real = Number<BaseFloat>();
        } else if (type == 'i') {
            descriptor->number = Number<int32>();
        } else if (type == 'w') {
            // The word must be there, but it is not kept.
            Word();
        } else {
            // A list takes each comma as the start of another part, so D can only be the last
            // letter of a function's arguments.
            do {
                descriptor->parts.push_back(Parse(depth));
            } while (type == 'D' && Accept(','));
        }
    }

    int32 CheckedDim(const Descriptor& descriptor) const {
        // Append of widths 40 and 100 gives 140, while a Sum of the two is refused. The total is
        // kept in 64 bits so that it is checked before it is narrowed.
        int64 dim = descriptor.kind == Kind::kConst ? descriptor.number : 0;
        for (const Descriptor& part : descriptor.parts) {
            Require(descriptor.kind == Kind::kAppend || part.dim == descriptor.parts.front().dim);
            dim = descriptor.kind == Kind::kAppend ? dim + part.dim : part.dim;
        }
        // A Round to 0 would turn the plan's period into 0, and chunk sizes are divided by a
        // multiple of that period.
        Require(IsLayerDim(dim) && (descriptor.kind == Kind::kConst || IsOffset(descriptor.number)) &&
                (descriptor.kind != Kind::kRound || descriptor.number > 0));
        return static_cast<int32>(dim);
    }

    // If only space is left, the search finds nothing and the minimum drops all of it.
    void SkipSpace() { mRest.remove_prefix(std::min(mRest.find_first_not_of(" \t"), mRest.size())); }

    bool Accept(char mark) {
        SkipSpace();
        const bool found = !mRest.empty() && mRest.front() == mark;
        mRest.remove_prefix(found ? 1 : 0);
        return found;
    }

    std::string_view Word() {
        SkipSpace();
        // The word ends at a space, bracket or comma, so in Sum(a,) the second one is empty and
        // raises the error.
        const std::string_view word = mRest.substr(0, mRest.find_first_of(" \t(),"));
        Require(!word.empty());
        mRest.remove_prefix(word.size());
        return word;
    }

    template <typename T>
    T Number() {
        const std::optional<T> number = ParseNumber<T>(Word());
        Require(number.has_value());
        return *number;
    }

    void Require(bool valid) const {
        if (!valid) {
            KALDI_ERROR("Invalid descriptor \"", mText, "\", before \"", mRest, "\"");
        }
    }

    // These refer to the caller's text and lookup, which must outlive the parser.
    const std::string_view mText;
    std::string_view mRest;
    const NodeLookup& mLookup;
};

}  // namespace

Descriptor ParseDescriptor(std::string_view text, const NodeLookup& lookup) {
    return Parser(text, lookup).ParseAll();
}

}  // namespace kaldi::nnet3
