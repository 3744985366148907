#include "decoder/tdnn_nnet3_decoder.h"

#include "config/local_asr_engine_params.h"
#include "decoder/tdnn_decoder_params.h"
#include "resource/tdnn_decoder_resource.h"
#include "toolkit/nnet3/decodable_online_looped.h"
#include "toolkit/search/single_utterance_nnet3_decoder.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnNnet3Decoder";

// A search with the looped computation that it borrows.
struct LoopedSearch {
    LoopedSearch(const TdnnNnet3DecoderResource& resource, const Nnet2Components& components)
        : mLoopedInfo({}, resource.mAmNnet),
          mDecoder(static_cast<const TdnnNnet3DecoderParams&>(*components.params).mDecoderConfig, resource.mTransModel,
                   mLoopedInfo, *components.graph, components.featurePipeline.get()) {}

    kaldi::nnet3::DecodableNnetSimpleLoopedInfo mLoopedInfo;
    kaldi::SingleUtteranceNnet3DecoderExt mDecoder;
};

}  // namespace

TdnnNnet3Decoder::TdnnNnet3Decoder(unsigned decoderId, int channel, int channelNum)
    : TdnnDecoder(decoderId, channel, channelNum) {}

TdnnNnet3Decoder::TdnnNnet3Decoder(int decoderId, DecoderChannelType channel)
    : TdnnNnet3Decoder(decoderId, channel, /*channelNum=*/1) {}

TdnnNnet3Decoder::~TdnnNnet3Decoder() {
    ReleaseDecoder();
}

bool TdnnNnet3Decoder::LoadResource(DecoderResourceConfigs& configs,
                                    const std::shared_ptr<LocalAsrEngineParams>& params) {
    mResourceConfigs = configs;
    mResource = MakeSharedNoThrow<TdnnNnet3DecoderResource>(configs);
    if (!mResource) {
        ASR_LOGE("creat DecoderResource fail");
        return false;
    }
    return mResource->LoadResource(params);
}

bool TdnnNnet3Decoder::LoadParams(bool addPitch) {
    if (IsKeywordScene(mResourceConfigs.mScene)) {
        mDecoderParams = MakeSharedNoThrow<TdnnNnet3DecoderParams>();
    }
    if (!mDecoderParams) {
        ASR_LOGE("create DecoderParams fail");
        return false;
    }
    mDecoderParams->mFeatureInfo.add_pitch = addPitch;
    return true;
}

TdnnDecoder::KaldiDecoder TdnnNnet3Decoder::CreateKaldiDecoder(const Nnet2Components& components) {
    const auto* resource = dynamic_cast<const TdnnNnet3DecoderResource*>(components.resource.get());
    if (resource == nullptr) {
        ASR_LOGE("decoder resource is not nnet3");
        return nullptr;
    }
    ASR_LOGI("create kaldi nnet3 decoder");
    try {
        const auto search = std::make_shared<LoopedSearch>(*resource, components);
        return {search, &search->mDecoder};
    } catch (const std::exception&) {
        ASR_LOGI("create nnet3 decoder fail");
        return nullptr;
    }
}

// The topologies of nnet3 models can pass through a phone in a single frame.
void TdnnNnet3Decoder::AdjustEngineParams(LocalAsrEngineParams& params) const {
    params.judge_params_.short_ph_frame_num_thres_ = 1;
}

}  // namespace DodazOreduz::Speech::Asr
