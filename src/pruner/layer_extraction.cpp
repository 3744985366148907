/*
 * Turns a text acoustic model into the integer tables of the keyword network. Extractor::Run reads
 * line by line, and ParseSection picks a reader by the token on the line; a reader may consume the
 * lines that follow, and all share mLine and mTables. The triples have to precede the output layer
 * and its scales, because they settle lastLayerNodeNum, the number of rows both must have. A
 * reader that fails ends the run, and IsComplete then catches sections that did not turn up.
 */
#include "pruner/layer_extraction.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <utility>

#include "pruner/fixed_point.h"
#include "pruner/model_tokens.h"
#include "pruner/text_input.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

using namespace ModelToken;

constexpr char kLogTag[] = "QZT AcousticPrunerExtra";
constexpr uint32_t MAX_TRIPLE_NUM = 50500;
constexpr size_t MAX_DNN_REDUCE_NODE = 650;
constexpr int kOutputWeightBits = 10;
constexpr int kOutputBiasBits = 23;
constexpr int kScaleBits = 13;

struct LayerShape {
    uint32_t rows;
    uint32_t columns;
    int weightBits;
    int biasBits;
};

// As far as they are numbers.
std::vector<double> ValuesOf(std::string_view text) {
    std::vector<double> values;
    // A NaN ends the list just as a word or bracket does, so the vector comes out short and the
    // caller's size check rejects it.
    for (auto value = TakeNumber(text); value && !std::isnan(*value); value = TakeNumber(text)) {
        values.push_back(*value);
    }
    return values;
}

// The values between a line's brackets; none if it has been cut short.
std::vector<double> VectorOf(std::string_view line) {
    const size_t open = line.find('[');
    // If there is no opening bracket, `open` is npos and the search from there finds nothing
    // either, so this one test covers both brackets.
    return line.find(']', open) == std::string_view::npos ? std::vector<double>() : ValuesOf(line.substr(open + 1));
}

template <typename Word>
void AppendQuantised(const std::vector<double>& values, size_t count, int fractionBits, std::vector<Word>& words) {
    for (size_t i = 0; i < count; ++i) {
        words.push_back(Fxpm<Word>(static_cast<float>(values[i]), fractionBits));
    }
}

// One pass over the model. Tables grow as their values are read, so no configured size is ever allocated.
class Extractor {
public:
    Extractor(std::istream& in, const Kws1ModelInfo& info, const JobOptions& options, const IdSet& pdfIds)
        : mIn(in), mInfo(info), mOptions(options), mPdfIds(pdfIds) {}

    std::optional<Kws1Tables> Run(int32_t nasOutputDim) && {
        // This stays in force for a NAS model. For the others, ParseTriplesForMdl replaces it by
        // the number of distinct pdfs.
        mTables.lastLayerNodeNum = nasOutputDim;
        while (NextLine()) {
            if (!ParseSection()) {
                return std::nullopt;
            }
        }
        if (!IsComplete()) {
            return std::nullopt;
        }
        return std::move(mTables);
    }

private:
    bool NextLine() {
        // Once the stream has failed, getline leaves the string untouched. Clearing it first means
        // that readers which ignore the result see an empty line and fail their size checks,
        // instead of taking the last row twice.
        mLine.clear();
        return static_cast<bool>(std::getline(mIn, mLine));
    }
    bool Has(std::string_view token) const { return Speech::Utils::Contains(mLine, token); }

    // Returns false only to abort the run. A line without a known token counts as success, which
    // is how the rows of layers that are not wanted get skipped.
    bool ParseSection() {
        if (Has(kTriples)) {
            return ParseTriplesForMdl();
        }
        if (Has(kAffine)) {
            return ParseAffineForMdl();
        }
        if (Has(kFixedScale) && mOptions.HasOutputLayer()) {
            return ReadVector(mTables.lastLayerNodeNum, kScaleBits, mTables.lastLayerScales);
        }
        return !Has(kNnetEnd) || ParseNnetForMdl();
    }

    // The line's tokens, if there are at least that many.
    std::optional<std::vector<std::string>> Tokens(size_t count) const {
        std::vector<std::string> tokens = FieldsOf(mLine, " ");
        if (tokens.size() < count) {
            ASR_LOGE("Split line size is error: %{public}lu", tokens.size());
            return std::nullopt;
        }
        return tokens;
    }

    bool ParseTriplesForMdl() {
        const auto head = Tokens(2);
        if (!head) {
            return false;
        }
        // A negative count becomes a huge unsigned number, so the limit below rejects it too.
        const auto count = static_cast<uint32_t>(ToInt((*head)[1]));
        if (count > MAX_TRIPLE_NUM) {
            ASR_LOGE("ERROR : mTripleNum(%{public}d) > MAX_TRIPLE_NUM", count);
            return false;
        }
        // Triples may share a pdf, and the output layer has one row per pdf: triples with the pdfs
        // 4, 4 and 7 make two rows.
        IdSet pdfs;
        // Each turn either adds a triple or returns, so the loop ends even if the text stops
        // early.
        for (mTables.triples.clear(); mTables.triples.size() < count;) {
            NextLine();
            const auto tokens = Tokens(3);
            if (!tokens) {
                return false;
            }
            // Field 1, the HMM state, is not carried into the table.
            const int32_t phone = ToInt((*tokens)[0]);
            const int32_t pdf = ToInt((*tokens)[2]);
            if (!FitsU16(phone) || !FitsU16(pdf)) {
                ASR_LOGE("phone %{public}d or pdf %{public}d does not fit the triple table", phone, pdf);
                return false;
            }
            mTables.triples.push_back({static_cast<uint16_t>(phone), static_cast<uint16_t>(pdf)});
            pdfs.insert(pdf);
        }
        if (!mOptions.IsNasModel()) {
            mTables.lastLayerNodeNum = pdfs.size();
        }
        if (mTables.lastLayerNodeNum > MAX_DNN_NODE) {
            ASR_LOGE("ERROR : lastLayerNodeNum(%{public}d) > MAX_DNN_NODE", mTables.lastLayerNodeNum);
            return false;
        }
        return true;
    }

    bool ParseAffineForMdl() {
        // Counts every affine layer, read or not, since the position alone tells what a layer is.
        // With layerNum 5, indexes 0 to 2 are hidden layers and index 3 is the output layer.
        // Hidden layer 1 takes qValues[2] for its weights and qValues[3] for its biases.
        const uint32_t index = mAffineCount++;
        const uint32_t hiddenCount = mInfo.layerNum - 2;
        if (index < hiddenCount && mOptions.HasHiddenLayers()) {
            return ReadLayer({mInfo.bottleNodeNum, mInfo.layersNodeNum[index], mInfo.qValues[2 * index],
                              mInfo.qValues[2 * index + 1]},
                             mTables.hiddenLayers.emplace_back());
        }
        if (index == hiddenCount && mOptions.HasOutputLayer()) {
            return ReadLayer({mTables.lastLayerNodeNum, mInfo.bottleNodeNum, kOutputWeightBits, kOutputBiasBits},
                             mTables.lastLayer);
        }
        return true;
    }

    bool ReadLayer(const LayerShape& shape, Kws1Layer& layer) {
        for (uint32_t row = 0; row < shape.rows; ++row) {
            NextLine();
            const std::vector<double> values = ValuesOf(mLine);
            // A width of 0 has to be refused explicitly: it comes from a layer for which no width
            // is configured, and any line would satisfy the first test.
            if (values.size() < shape.columns || shape.columns == 0) {
                ASR_LOGE("split line size is error: bottleIdx is %{public}u, size is %{public}lu",
                         static_cast<uint32_t>(values.size()), FieldsOf(mLine, " ").size());
                return false;
            }
            AppendQuantised(values, shape.columns, shape.weightBits, layer.weights);
        }
        // The biases must follow directly. This also catches a matrix with more rows than
        // expected, whose next row would stand here.
        if (!NextLine() || !Has(kBiases)) {
            ASR_LOGE("affine layer %{public}u has no biases after row %{public}u", mAffineCount, shape.rows);
            return false;
        }
        return ReadVector(shape.rows, shape.biasBits, layer.biases);
    }

    template <typename Word>
    bool ReadVector(uint32_t count, int fractionBits, std::vector<Word>& words) const {
        const std::vector<double> values = VectorOf(mLine);
        if (values.size() < count) {
            ASR_LOGE("split line size is error: nodeIdx is %{public}u, size is %{public}lu",
                     static_cast<uint32_t>(values.size()), FieldsOf(mLine, " ").size());
            return false;
        }
        words.clear();
        AppendQuantised(values, count, fractionBits, words);
        return true;
    }

    bool ParseNnetForMdl() {
        if (mPdfIds.size() > MAX_DNN_REDUCE_NODE) {
            ASR_LOGE("ERROR : mLastLayerReducedNodeNum(%{public}d) > MAX_DNN_REDUCE_NODE",
                     static_cast<int>(mPdfIds.size()));
            return false;
        }
        // The priors stand on the same line as the token that brought us here. They are indexed by
        // pdf over the full output, while the tables get just the graph's pdfs, both in the
        // ascending order of the set, so equal positions belong together.
        const std::vector<double> priors = VectorOf(mLine);
        mTables.reducedNodePdfIds.assign(mPdfIds.begin(), mPdfIds.end());
        mTables.reducedNodeLogPriors.clear();
        for (const int32_t pdf : mPdfIds) {
            // The cast turns a negative pdf into a huge index, so this one comparison covers both
            // ends.
            if (static_cast<size_t>(pdf) >= priors.size()) {
                ASR_LOGE("split line size is error: itr is %{public}u, size is %{public}lu", pdf,
                         FieldsOf(mLine, " ").size());
                return false;
            }
            if (priors[pdf] <= 0) {
                ASR_LOGE("ERROR : log(%{public}f) : a <= 0", priors[pdf]);
                return false;
            }
            // A prior of 0.5 has a cost of about 0.693, which is near 355 in Q9. Rarer outputs get
            // higher costs.
            mTables.reducedNodeLogPriors.push_back(
                Fxpm<int16_t>(static_cast<float>(-std::log(priors[pdf])), kCostBits));
        }
        return true;
    }

    // Compares sizes because an absent section leaves its table empty without any reader having
    // failed.
    bool IsComplete() const {
        if (mTables.triples.empty() || mTables.reducedNodeLogPriors.size() != mPdfIds.size()) {
            ASR_LOGE("the model has no triples or no priors");
            return false;
        }
        const size_t rows = mTables.lastLayerNodeNum;
        if (mOptions.HasOutputLayer() &&
            (mAffineCount != mInfo.layerNum - 1 || mTables.lastLayer.biases.size() != rows ||
             mTables.lastLayerScales.size() != rows)) {
            ASR_LOGE("the model does not have %{public}u affine layers and output scales", mInfo.layerNum - 1);
            return false;
        }
        return true;
    }

    std::istream& mIn;
    const Kws1ModelInfo& mInfo;
    const JobOptions& mOptions;
    const IdSet& mPdfIds;
    std::string mLine;
    uint32_t mAffineCount = 0;
    Kws1Tables mTables;
};

}  // namespace

std::optional<Kws1Tables> ParseForMdlResource(std::istream& model, const Kws1ModelInfo& info, const JobOptions& options,
                                              const IdSet& pdfIds, int32_t nasOutputDim) {
    return Extractor(model, info, options, pdfIds).Run(nasOutputDim);
}

}  // namespace DodazOreduz::Asr
