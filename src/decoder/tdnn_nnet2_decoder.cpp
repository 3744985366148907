#include "decoder/tdnn_nnet2_decoder.h"

#include <algorithm>

#include "config/local_asr_engine_params.h"
#include "decoder/external_nnet.h"
#include "decoder/tdnn_decoder_params.h"
#include "resource/tdnn_decoder_resource.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnNnet2Decoder";

}  // namespace

TdnnNnet2Decoder::TdnnNnet2Decoder() : TdnnNnet2Decoder(0, kChannelNormal) {}

TdnnNnet2Decoder::TdnnNnet2Decoder(int decoderId, DecoderChannelType channel)
    : TdnnNnet2Decoder(decoderId, channel, /*channelNum=*/1) {}

TdnnNnet2Decoder::TdnnNnet2Decoder(unsigned decoderId, int channel, int channelNum)
    : TdnnDecoder(decoderId, channel, channelNum) {}

TdnnNnet2Decoder::~TdnnNnet2Decoder() {
    TdnnNnet2Decoder::ReleaseDecoder();
}

bool TdnnNnet2Decoder::LoadResource(DecoderResourceConfigs& configs,
                                    const std::shared_ptr<LocalAsrEngineParams>& params) {
    mResourceConfigs = configs;
    mResource = MakeSharedNoThrow<TdnnNnet2DecoderResource>(configs);
    if (!mResource) {
        ASR_LOGE("creat nnet2 DecoderResource fail");
        return false;
    }
    return mResource->LoadResource(params);
}

void TdnnNnet2Decoder::ReleaseDecoder() {
    TdnnDecoder::ReleaseDecoder();
    mExternalNnet.reset();
}

bool TdnnNnet2Decoder::LoadParams(bool addPitch) {
    const int scene = mResourceConfigs.mScene;
    auto params = MakeSharedNoThrow<TdnnNnet2DecoderParams>(
        LocalAsrEngineParams::GetConfigFilePath(scene, mResourceConfigs.mResPath, /*user=*/false));
    if (!params || (!IsKeywordScene(scene) && !params->LoadParams())) {
        ASR_LOGE("create nnet2 DecoderParams fail");
        return false;
    }
    if (IsKeywordScene(scene)) {
        params->mFeatureInfo.add_pitch = addPitch;
    }
    mDecoderParams = std::move(params);
    return true;
}

TdnnDecoder::KaldiDecoder TdnnNnet2Decoder::CreateKaldiDecoder(const Nnet2Components& components) {
    // A composite may have handed over a resource of the other kind.
    const auto* resource = dynamic_cast<const TdnnNnet2DecoderResource*>(components.resource.get());
    if (resource == nullptr) {
        ASR_LOGE("decoder resource is not nnet2");
        return nullptr;
    }
    ASR_LOGI("create kaldi nnet2 decoder");
    try {
        auto config = static_cast<const TdnnNnet2DecoderParams&>(*components.params).mDecodingConfig;
        if (mParams->use_cust_nnet_) {
            if (!NnetComputerInit(resource->mAmNnet.GetNnet())) {
                ASR_LOGE("nnet computer init failed");
                return nullptr;
            }
            kaldi::nnet2::DecodableNnet2OnlineOptions& options = config.decodable_opts;
            options.use_ext_compute = true;
            options.ext_compute_func = [nnet = mExternalNnet.get()](auto& feats, auto& out, int rows) {
                return nnet->NnetCompute(feats, out, rows);
            };
            // At the end of the input more than a chunk's frames become ready at once.
            options.max_nnet_batch_size = std::min(options.max_nnet_batch_size, mExternalNnet->FramesPerChunk());
        }
        return std::make_shared<kaldi::SingleUtteranceNnet2DecoderExt>(config, config, resource->mTransModel,
                                                                       resource->mAmNnet, *components.graph, nullptr,
                                                                       components.featurePipeline.get());
    } catch (const std::exception&) {
        ASR_LOGI("create nnet2 decoder fail");
        return nullptr;
    }
}

bool TdnnNnet2Decoder::NnetComputerInit(const kaldi::nnet2::Nnet& nnet) {
    ASR_LOGE("nnet computer init start");
    if (mExternalNnet) {
        ASR_LOGW("nnet computer already exist");
    } else {
        // The shape sizes a buffer, so it must be that of a sound network.
        nnet.Check();
        const ExternalNnet::Shape shape{nnet.InputDim(), nnet.LeftContext(), nnet.RightContext(), nnet.OutputDim(),
                                        mParams->chunk_length_ms_ / kaldi::kFrameShiftMs};
        mExternalNnet = ExternalNnet::Create(mParams->cust_nnet_conf_, mResourceConfigs.mResPath, shape);
    }
    if (!mExternalNnet) {
        ASR_LOGE("create nnet computer failed");
        return false;
    }
    SetSkipFrame(false);
    ASR_LOGI("nnet computer init ok");
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
