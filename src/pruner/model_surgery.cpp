/*
 * Cuts a text acoustic model down to what a keyword graph needs, in two passes. In the first,
 * Surgeon::Run reads line by line, and the token on a line decides whether it is copied, filtered
 * or dropped. The output rows, biases, scales and priors are filtered by one index set, so a
 * position means the same pdf in each of them. The triples still carry the old pdf numbers after
 * that; ReorderPdfs, the second pass, renumbers them to match the closed-up rows.
 */
#include "pruner/model_surgery.h"

#include <algorithm>
#include <istream>
#include <map>
#include <utility>

#include "pruner/model_tokens.h"
#include "pruner/text_input.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

using namespace ModelToken;
using Speech::Utils::Contains;

constexpr char kLogTag[] = "QZT AcousticPrunerExtra";
constexpr std::string_view kVectorStart = "[ ";

// One pass over the model.
class Surgeon {
public:
    Surgeon(std::istream& in, const ModelNeeds& needs, bool nas)
        : mIn(in), mNeeds(needs), mOutputs(nas ? nullptr : &needs.pdfIds) {}

    PrunedModel Run(uint32_t layerNum) && {
        uint32_t affineCount = 0;
        while (NextLine()) {
            if (Has(kTriples)) {
                ParseForTriples();
            } else if (Has(kLogProbs)) {
                CopyLine();
                // The values stand on the line below the token. Their index is the transition id,
                // and id 0 is in the set, so its placeholder is kept.
                NextLine();
                CopyVectorLine(&mNeeds.transitionIds);
            } else if (Has(kNumComponents)) {
                // One component fewer, because the fixed affine one is left out below.
                SetNumber(kNumComponents, int64_t{NumberAfter(kNumComponents)} - 1);
                CopyLine();
            } else if (Has(kFixedAffine)) {
                // Tests the current line first, so a component that opens and closes on one line
                // does not swallow the next.
                while (!Has(kFixedAffineEnd) && NextLine()) {
                }
            } else if (Has(kAffine) && ++affineCount == layerNum - 1) {
                ParseForAffine();
            } else if (Has(kSoftmax)) {
                mResult.outputDim = mOutputs != nullptr ? static_cast<int32_t>(mOutputs->size()) : NumberAfter(kDim);
                // The line has to be changed before CopyVectorLine copies its beginning.
                SetNumber(kDim, mResult.outputDim);
                CopyVectorLine(mOutputs);
            } else if (Has(kFixedScale) || Has(kNnetEnd)) {
                CopyVectorLine(mOutputs);
            } else {
                CopyLine();
            }
        }
        return std::move(mResult);
    }

private:
    static bool Keeps(const IdSet* ids, int32_t index) { return ids == nullptr || ids->count(index) != 0; }

    bool NextLine() {
        mLine.clear();
        return static_cast<bool>(std::getline(mIn, mLine));
    }
    bool Has(std::string_view token) const { return Contains(mLine, token); }
    void CopyLine() { mResult.text.append(mLine).append("\n"); }

    // Behind the token and its space; the line's end if it is not there.
    size_t After(std::string_view token) const {
        // A missing token gives npos, which is clamped to the line's length before the additions
        // so that they cannot wrap. The result is then a valid position for substr.
        return std::min(std::min(mLine.find(token), mLine.size()) + token.size() + 1, mLine.size());
    }
    int32_t NumberAfter(std::string_view token) const { return ToInt(std::string_view(mLine).substr(After(token))); }
    void SetNumber(std::string_view token, int64_t value) {
        const size_t start = After(token);
        // If the number ends the line, find gives npos, the length is far too large, and replace
        // stops at the end.
        mLine.replace(start, mLine.find(' ', start) - start, std::to_string(value));
    }

    // Copies a line that ends in a vector, with the values whose indexes are in `ids`; all of them if that is null.
    void CopyVectorLine(const IdSet* ids) {
        size_t next = mLine.find(kVectorStart);
        if (next == std::string::npos) {
            return;
        }
        next += kVectorStart.size();
        mResult.text.append(mLine, 0, next);
        // With the ids 0 and 2, "[ 5 6 7 ]" becomes "[ 5 7 ]". Each value is copied together with
        // the space behind it. In a line that has been cut short the search for a space fails, and
        // the vector is left without its closing bracket.
        for (int32_t index = 0; mLine[next] != ']'; ++index) {
            const size_t space = mLine.find(' ', next);
            if (space == std::string::npos) {
                ASR_LOGE("find string pos error");
                mResult.text += '\n';
                return;
            }
            if (Keeps(ids, index)) {
                mResult.text.append(mLine, next, space + 1 - next);
            }
            next = space + 1;
        }
        mResult.text.append(mLine, next).append(" \n");
    }

    void ParseForTriples() {
        // The count is written before the lines are seen, so `needs` must come from this same
        // model.
        mResult.text.append(kTriples).append(" " + std::to_string(mNeeds.triples.size()) + " \n");
        while (NextLine() && !Has(kTriplesEnd)) {
            const std::vector<std::string> fields = FieldsOf(mLine, " ");
            if (fields.size() >= 3 &&
                mNeeds.triples.count({ToInt(fields[0]), ToInt(fields[1]), ToInt(fields[2])}) != 0) {
                CopyLine();
            }
        }
        CopyLine();
    }

    // Row r belongs to pdf r, and the last row carries the matrix's bracket.
    void ParseForAffine() {
        CopyLine();
        bool closed = false;
        for (int32_t row = 0; NextLine() && !Has(kBiases); ++row) {
            // Overwritten for each row, so after the loop it tells whether the last row, and the
            // bracket with it, was kept.
            closed = Keeps(mOutputs, row);
            if (closed) {
                CopyLine();
            }
        }
        if (!closed) {
            // The text ends in the newline of the last line copied, so the bracket goes in just
            // before that.
            mResult.text.insert(mResult.text.size() - 1, "]");
        }
        // The loop has stopped on the biases line, which is still in mLine.
        CopyVectorLine(mOutputs);
    }

    std::istream& mIn;
    const ModelNeeds& mNeeds;
    const IdSet* const mOutputs;  // Null to keep all.
    std::string mLine;
    PrunedModel mResult;
};

// A triple's line with the new number of its pdf; nothing for a pdf that has none.
void WritePdf(const std::string& line, const std::map<int32_t, int32_t>& numbers, std::string& text) {
    const std::vector<std::string> fields = FieldsOf(line, " ");
    const auto number = fields.size() < 3 ? numbers.end() : numbers.find(ToInt(fields[2]));
    if (number != numbers.end()) {
        text += fields[0] + " " + fields[1] + " " + std::to_string(number->second) + "\n";
    }
}

}  // namespace

PrunedModel ParseForPrune(std::istream& model, const ModelNeeds& needs, uint32_t layerNum, bool nas) {
    return Surgeon(model, needs, nas).Run(layerNum);
}

std::optional<std::string> ReorderPdfs(std::istream& prunedModel, const IdSet& pdfIds, bool nas) {
    std::map<int32_t, int32_t> numbers;
    for (const int32_t pdf : pdfIds) {
        // The set is ascending, so pdfs 4, 7 and 9 become 0, 1 and 2, the positions of their rows
        // after pruning. A NAS model keeps all rows and therefore its numbers.
        numbers.emplace(pdf, nas ? pdf : static_cast<int32_t>(numbers.size()));
    }
    std::string text;
    std::string line;
    bool inTriples = false;
    for (size_t lineNumber = 0; std::getline(prunedModel, line); ++lineNumber) {
        // The limit applies to the triples only; a model may run on beyond it once they are done.
        if ((inTriples || Contains(line, kTriples)) && lineNumber >= kMaxTextLines) {
            ASR_LOGW("reorder pdfs, return");
            return std::nullopt;
        }
        if (inTriples && !Contains(line, kTriplesEnd)) {
            WritePdf(line, numbers, text);
        } else {
            // The closing line comes here too and resets the flag, which relies on the closing
            // token not containing the opening one. The line with the triple count is copied as it
            // is, so `pdfIds` should cover every pdf in the table.
            text.append(line).append("\n");
            inTriples = Contains(line, kTriples);
        }
    }
    return text;
}

}  // namespace DodazOreduz::Asr
