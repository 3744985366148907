/*
 * Lays out a job's network, thresholds, targets, phone triples and graph as the byte string for
 * the DSP. FormatDspResource builds the network and decoder sections first, because their sizes go
 * in front of them, then adds the end marker and any end-to-end block. JobOptions decides which
 * optional pieces appear. The sizes in front take 8 bytes, or 16 with an end-to-end block, so
 * filling the network section from its own start also aligns it within the whole.
 */
#include "pruner/dsp_resource.h"

#include <array>

#include "pruner/dsp_bytes.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

constexpr char kLogTag[] = "AcousticPruner";
constexpr size_t MAX_MEMORY_SIZE = 9700000;
// Shares a word with lastLayerNodeNum, which must therefore stay below 65536 to remain readable
// beside this bit.
constexpr uint32_t kHiddenLayersFollow = 0x10000;
constexpr size_t kDtwTemplateBytes = 3852;
constexpr size_t kMaxHotWords = 50;
// The index in decoderParams where the thresholds of the target's phones begin.
constexpr size_t kFirstPhoneThreshold = 6;

// The order is the order of the words in the resource, so moving an entry changes the layout. The
// count must stay last, as it sizes the array: 8 words, 32 bytes.
enum FlagWord {
    kCodecWord,
    kAecWord,
    kEnglishWord,
    kDriveModeWord,
    kHotWordsWord,
    kDecoderFillWord,
    kSaveActiveWord,
    kDtwWord,
    kFlagWordCount
};
using FlagWords = std::array<uint32_t, kFlagWordCount>;

// PackHalves(1, 2) gives 0x20001. The high half is widened before the shift, which would otherwise
// work on a signed int.
uint32_t PackHalves(uint16_t low, uint16_t high) {
    return low | uint32_t{high} << 16;
}

bool AlignsSections(const JobOptions& options) {
    return options.features[kFeatureWideFst] || options.features[kFeatureDtwTemplate];
}

bool HasDtwTemplate(const JobOptions& options) {
    return options.features[kFeatureDtwTemplate] && options.scene == kModelCodec && !options.IsAllModel();
}

// Decides whether the flag words are written at all. An all-model codec job with the DTW feature
// gets them although HasDtwTemplate denies it the template; its DTW word is then 0.
bool NeedExtraFlag(const JobOptions& options) {
    const auto& features = options.features;
    return options.IsEnglish() ||
           (options.scene == kModelCodec ? features[kFeatureCodecFlag] || features[kFeatureDtwTemplate]
                                         : features[kFeatureAecFlag] || features[kFeatureDriveModeFlag]);
}

void PutLayer(std::string& bytes, const Kws1Layer& layer) {
    PutAll(bytes, layer.weights);
    PutAll(bytes, layer.biases);
}

std::string NetworkSection(const Kws1Tables& model, const Kws1ModelInfo& info, const JobOptions& options) {
    std::string bytes;
    // The flag needs the feature as well, whereas the layers below are written whenever the job
    // has them.
    const bool flagged = options.HasHiddenLayers() && options.features[kFeatureHiddenLayers];
    Put<uint32_t>(bytes, model.lastLayerNodeNum | (flagged ? kHiddenLayersFollow : 0), model.reducedNodePdfIds.size());
    if (options.HasOutputLayer()) {
        PutLayer(bytes, model.lastLayer);
        PutAll(bytes, model.lastLayerScales);
    }
    PutAll(bytes, model.reducedNodeLogPriors);
    PutAll(bytes, model.reducedNodePdfIds);

    if (options.HasHiddenLayers()) {
        PutZeros(bytes, FillFor(bytes.size()));
        for (size_t i = 0; i < model.hiddenLayers.size(); ++i) {
            PutLayer(bytes, model.hiddenLayers[i]);
            // Layer 0 takes qValues[1] and layer 1 takes qValues[3], so two entries per layer are
            // needed. The zero word makes this trailer 8 bytes long, which leaves the alignment of
            // the next layer to the layer's own size.
            Put<uint32_t>(bytes, info.qValues[2 * i + 1], 0);
        }
    } else if (AlignsSections(options) && !options.AsksForHiddenLayers()) {
        // Without layers the fill goes to the end instead, so that the decoder section starts on a
        // multiple of 8.
        PutZeros(bytes, FillFor(bytes.size()));
    }
    return bytes;
}

// `Word` is the width of the counts and of the arcs' fields.
template <typename Word>
std::string DecoderTables(const Kws1Resource& resource) {
    std::string bytes;
    const Thresholds& thresholds = resource.thresholds;
    // The thresholds keep their widths whatever Word is: four of 2 bytes and four of 1 byte, 12 in
    // all.
    Put<int16_t>(bytes, thresholds.beam, thresholds.beamDelta, thresholds.phoneConfiThreshold,
                 thresholds.consonantConfiThreshold);
    Put<uint8_t>(bytes, thresholds.sentenceConfiThreshold, thresholds.combineJudgeThreshold,
                 thresholds.unconfidentPhoneNum, thresholds.secondChanceThreshold);

    Put<Word>(bytes, resource.targets.size());
    for (const TgtInfo& target : resource.targets) {
        Put<uint16_t>(bytes, target.wordId, target.phoneIds.size());
        PutAll(bytes, target.phoneIds);
        // Zeros bring each target to the same length. A target must not have more than
        // kMaxWakeWordPhones phones, since the unsigned subtraction would wrap.
        PutZeros(bytes, (kMaxWakeWordPhones - target.phoneIds.size()) * sizeof(uint16_t));
    }

    Put<Word>(bytes, resource.model.triples.size());
    for (const Kws1Triple& triple : resource.model.triples) {
        Put<uint16_t>(bytes, triple.phone, triple.pdf);
    }

    Put<Word>(bytes, resource.fst.size());
    for (const std::vector<FstArc>& arcs : resource.fst) {
        Put<Word>(bytes, arcs.size());
        for (const FstArc& arc : arcs) {
            // A negative weight keeps its two's complement form: -1 becomes 0xFFFF in the narrow
            // table and 0xFFFFFFFF in the wide one.
            Put<Word>(bytes, arc.nextState, arc.inputLabel, arc.outputLabel, arc.weight);
        }
        // A state without arcs has the count 0 but still takes the room of one arc, as AddLine in
        // the graph parser counts it. With 16-bit words that is 2 + 8 = 10 bytes.
        if (arcs.empty()) {
            Put<Word>(bytes, 0, 0, 0, 0);
        }
    }
    return bytes;
}

FlagWords ModelFlags(const Kws1Resource& resource, const Kws1ModelInfo& info, const JobOptions& options, size_t fill) {
    const auto inScene = [&options](MultiModelType scene, AcousticFeature feature) {
        return options.scene == scene && options.features[feature];
    };
    FlagWords words{};
    words[kCodecWord] = inScene(kModelCodec, kFeatureCodecFlag);
    words[kAecWord] = inScene(kModelAec, kFeatureAecFlag);
    // The English feature counts in these two scenes only; in drive mode the word stays 0.
    words[kEnglishWord] = inScene(kModelAec, kFeatureEnglish) || inScene(kModelCodec, kFeatureEnglish);
    words[kDriveModeWord] = inScene(kModelDriveMode, kFeatureDriveModeFlag);
    // Set for every job that has hot words, although only an all-model resource carries them.
    words[kHotWordsWord] = !resource.thresholds.hotWords.empty();
    words[kDecoderFillWord] = fill;
    words[kSaveActiveWord] = PackHalves(info.saveActive[0], info.saveActive[1]);
    words[kDtwWord] = HasDtwTemplate(options) ? kDtwTemplateBytes : 0;
    return words;
}

std::string DtwTemplate(const Kws1ModelInfo& info) {
    std::string bytes;
    // The size includes this word itself, which leaves 3848 bytes for the parameters. The resize
    // below fills the rest with zeros or cuts what exceeds it.
    Put<uint32_t>(bytes, kDtwTemplateBytes);
    PutAll(bytes, info.dtwParams);
    bytes.resize(kDtwTemplateBytes);
    return bytes;
}

std::string HotWordBlock(const std::vector<Kws1HotWordThres>& hotWords) {
    std::string bytes;
    for (const Kws1HotWordThres& hotWord : hotWords) {
        PutAll(bytes, hotWord);
    }
    // The block has room for 50 entries however many there are; unused ones are zero.
    bytes.resize(kMaxHotWords * sizeof(Kws1HotWordThres));
    return bytes;
}

// Works on a copy of the default parameters. A phone without an entry in phonesThrd keeps its
// default; for a target of three phones, indices 6 to 8 may change.
std::string EngDecoderBlock(const Kws1ModelInfo& info, const TgtInfo& target) {
    auto params = info.decoderParams;
    for (size_t i = 0; i < target.phoneIds.size(); ++i) {
        if (const auto threshold = info.phonesThrd.find(target.phoneIds[i]); threshold != info.phonesThrd.end()) {
            params[kFirstPhoneThreshold + i] = threshold->second;
        }
    }
    const std::vector<uint16_t>& delays = info.delayReport;
    // Exactly two delays are packed, so 10 and 20 give 10 + 20 * 65536 = 1310730; any other number
    // of them gives 0. This comes after the loop, so the last parameter is always the delay word.
    params.back() = delays.size() == 2 ? static_cast<int32_t>(PackHalves(delays[0], delays[1])) : 0;
    std::string bytes;
    PutAll(bytes, params);
    return bytes;
}

// An all-model job carries hot words and never the English block, which uses the first target
// alone.
std::string DecoderExtra(const Kws1Resource& resource, const Kws1ModelInfo& info, const JobOptions& options) {
    if (options.IsAllModel()) {
        return resource.thresholds.hotWords.empty() ? "" : HotWordBlock(resource.thresholds.hotWords);
    }
    return options.IsEnglish() && !resource.targets.empty() ? EngDecoderBlock(info, resource.targets.front()) : "";
}

std::string DecoderSection(const Kws1Resource& resource, const Kws1ModelInfo& info, const JobOptions& options,
                           bool e2eFollows) {
    std::string bytes = options.HasWideFst() ? DecoderTables<uint32_t>(resource) : DecoderTables<uint16_t>(resource);
    // The tail is built before the fill is computed, because the fill stands in front of it but
    // must align what comes after it.
    const std::string tail = (HasDtwTemplate(options) ? DtwTemplate(info) : "") + DecoderExtra(resource, info, options);

    // An end-to-end block begins behind the end marker, so then it is the marker's end that is aligned.
    const size_t unfilled = bytes.size() + (NeedExtraFlag(options) ? sizeof(FlagWords) : 0) + tail.size() +
                            (e2eFollows ? kEndMarker.size() : 0);
    // Tables of 1002 bytes with 32 bytes of flags and no tail make 1034, so 6 zeros follow. With
    // an end-to-end block the marker adds 4, and 1038 needs only 2.
    const size_t fill = AlignsSections(options) ? FillFor(unfilled) : 0;
    if (NeedExtraFlag(options)) {
        PutAll(bytes, ModelFlags(resource, info, options, fill));
    }
    PutZeros(bytes, fill);
    return bytes + tail;
}

}  // namespace

std::optional<std::string> FormatDspResource(const Kws1Resource& resource, const Kws1ModelInfo& info,
                                             const JobOptions& options, std::string_view e2eBlock) {
    const std::string network = NetworkSection(resource.model, info, options);
    const std::string decoder = DecoderSection(resource, info, options, !e2eBlock.empty());

    std::string bytes;
    if (!e2eBlock.empty()) {
        // The first word covers the whole part before the end-to-end block, both section sizes and
        // the marker included: sections of 1000 and 600 bytes give 8 + 1000 + 600 + 4 = 1612.
        Put<uint32_t>(bytes, 2 * sizeof(uint32_t) + network.size() + decoder.size() + kEndMarker.size(),
                      e2eBlock.size());
    }
    Put<uint32_t>(bytes, network.size(), decoder.size());
    bytes.append(network).append(decoder).append(kEndMarker);
    // Checked before the end-to-end block is appended, as PackE2EModel has a limit of its own for
    // that.
    if (bytes.size() > MAX_MEMORY_SIZE) {
        ASR_LOGE("CheckFileValid: size(%{public}d) > MAX_MEMORY_SIZE", static_cast<int>(bytes.size()));
        return std::nullopt;
    }
    if (!e2eBlock.empty()) {
        // Each part has its marker, and the pair has one more.
        bytes.append(e2eBlock).append(kEndMarker);
    }
    return bytes;
}

}  // namespace DodazOreduz::Asr
