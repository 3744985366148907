/*
 * Sets up, starts and takes down a decoding run, while the decoding itself happens on the thread
 * that StartDecoding launches. SetLoadResource has to come before InitDecoder, because the search
 * is built over the resource's graph. InitDecoder clears the previous run's state, lets the base
 * class take the parameters, and then prepares the search, buffers and post-processor. Teardown
 * goes the other way: the run ends before the search is dropped, and the search before what it
 * borrows.
 */
#include "decoder/tdnn_decoder.h"

#include "config/local_asr_engine_params.h"
#include "decoder/tdnn_decoder_params.h"
#include "frontend/silence_buf.h"
#include "postprocess/post_processor.h"
#include "resource/kaldi_decoder_resource.h"
#include "toolkit/feat/online_nnet2_feature_pipeline.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnDecoder";
constexpr int kMaxGain = 10;
constexpr uint32_t kPreRollBuffers = 3;

// Rounds down: were a buffer 20 ms long, 50 ms would count as 2 buffers. `ms` must not be
// negative, or the cast would make it a huge count.
uint32_t InSampleBuffers(int ms) {
    return static_cast<uint32_t>(ms) / AsrDecoder::kSampleBufferMs;
}

}  // namespace

TdnnDecoder::TdnnDecoder(unsigned decoderId, int channel, int channelNum)
    : ThreadedDecoder(decoderId, channel, channelNum, kSampleBufferBytes) {}

bool TdnnDecoder::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) {
    return InitDecoder(std::move(params), /*addPitch=*/true);
}

bool TdnnDecoder::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params, bool addPitch) {
    InitTdnnParams();
    // `params` is copied here and not moved, since the caller's record is still needed for the
    // adjustment below.
    if (!AsrDecoder::InitDecoder(params)) {
        return false;
    }
    if (!PrepareRun(addPitch)) {
        // The base class is already set up at this point, so a failure has to release that as
        // well.
        ReleaseDecoder();
        return false;
    }
    mConfUpdateInterval = mParams->dynamic_thres_2_;
    mMultimodalUpdateInterval = mParams->judge_params_.multimodal_thres_2_;
    mInited = true;
    // Both the caller's record and the one this decoder reads are adjusted, after every step that
    // can fail.
    AdjustEngineParams(*params);
    AdjustEngineParams(*mParams);
    ASR_LOGI("nnet2 init Decoder success");
    return true;
}

void TdnnDecoder::InitTdnnParams() {
    ResetRun();
    DropDecoder();
    mDecoderParams.reset();
    mResult.clear();
    // The fill and the count must both return to zero: together they tell the loop that nothing is
    // decoded yet, which is what makes it write the pre-roll and announce the start of speech.
    mChunkFill = 0;
    mChunkCount = 0;
    mRecentSamples.Clear();
    mBufIndex = 0;
    mSilenceCount = 0;
    mNoWordCount = 0;
    mSpeechBufCount = 0;
    mSpeechStarted = false;
    // These go back together with mBufIndex. An index left over from a longer run would lie ahead
    // of the new one, and the thresholds would not be refreshed until the new one had passed it.
    mConfUpdateIndex = 0;
    mMultimodalUpdateIndex = 0;
    mLowThresReport = false;
}

// The order matters: LoadParams sets mDecoderParams, which CreateDecoder reads for the feature
// pipeline.
bool TdnnDecoder::PrepareRun(bool addPitch) {
    if (!LoadParams(addPitch)) {
        ASR_LOGE("load params fail");
        return false;
    }
    if (!CreateDecoder()) {
        ASR_LOGE("create kaldi decoder fail");
        return false;
    }
    if (!CreateBuffer()) {
        ASR_LOGE("Create buffer fail");
        return false;
    }
    if (!mPostProcessor->InitProcessor(mResource, mParams)) {
        ASR_LOGE("init post processor fail");
        return false;
    }
    return true;
}

// It also runs in the middle of a run, so the present search stays until the new one is complete.
bool TdnnDecoder::CreateDecoder() {
    if (!mResource || !mResource->mHclg) {
        ASR_LOGE("decoder resource is null");
        return false;
    }
    Nnet2Components components{mDecoderParams, mResource, mResource->mHclg, nullptr};
    // An exception from building the pipeline becomes a plain failure, with the members not yet
    // touched.
    try {
        components.featurePipeline = std::make_shared<kaldi::OnlineNnet2FeaturePipeline>(mDecoderParams->mFeatureInfo);
    } catch (const std::exception&) {
        ASR_LOGE("create nnet2 components FeaturePipeline fail");
        return false;
    }
    KaldiDecoder decoder = CreateKaldiDecoder(components);
    if (!decoder) {
        return false;
    }

    // The old search must go before mComponents is overwritten, as it borrows from the old ones.
    // This also sets mFedSamples to 0, which fits the new pipeline, as it has been given no
    // samples.
    DropDecoder();
    mComponents = std::move(components);
    mKaldiDecoder = std::move(decoder);
    return true;
}

void TdnnDecoder::DropDecoder() {
    mLattice.DeleteStates();
    mSecondLattice.DeleteStates();
    mKaldiDecoder.reset();
    // Reset by itself first, because the assignment below would release the parameters it was
    // built from before the pipeline.
    mComponents.featurePipeline.reset();
    mComponents = {};
    mFedSamples = 0;
}

bool TdnnDecoder::CreateBuffer() {
    mReportBufferNum = mParams->report_audio_blocks_;
    mChunkBuffer = MakeSharedArrayNoThrow<float>(mChunkSamples);
    if (!mChunkBuffer) {
        ASR_LOGE("create chunk buffer fail");
        return false;
    }
    mPreRollBuf = MakeSharedNoThrow<Utils::SilenceBuf>(kPreRollBuffers, kSampleBufferBytes);
    mReportSilenceBuf = MakeSharedNoThrow<Utils::SilenceBuf>(mReportBufferNum, kSampleBufferBytes);
    if (!mPreRollBuf || !mReportSilenceBuf) {
        ASR_LOGE("create silence buffer fail");
        return false;
    }

    // The loop counts silence and speech in sample buffers, so the limits are converted once here
    // from milliseconds.
    skipNoiseBufNum = InSampleBuffers(mParams->skip_noise_ms_);
    frontPointBufNum = InSampleBuffers(mParams->vad_front_wait_time_ms_);
    endPointBufNum = InSampleBuffers(mParams->vad_end_wait_time_ms_);
    shortVoiceBufNum = InSampleBuffers(mParams->vad_short_voice_frame_length_ms_);
    ASR_LOGI("skipNoiseBufNum %{public}d, frontPointBufNum %{public}d, endPointBufNum %{public}d", skipNoiseBufNum,
             frontPointBufNum, endPointBufNum);
    return true;
}

bool TdnnDecoder::StartDecoding() {
    if (!mInited) {
        ASR_LOGI("decoder is not inited");
        return false;
    }
    ASR_LOGI("start nnet2 decoding");
    return StartThread();
}

void TdnnDecoder::ReleaseDecoder() {
    // Comes first because the decoding thread uses what is dropped below. mResource is kept, so a
    // later InitDecoder can build on it again.
    ReleaseRun();
    DropDecoder();
    mDecoderParams.reset();
    mChunkBuffer.reset();
    mPreRollBuf.reset();
}

void TdnnDecoder::SetLoadResource(std::shared_ptr<DecoderResource> resource, DecoderResourceConfigs& configs) {
    mResource = std::dynamic_pointer_cast<KaldiDecoderResource>(resource);
    // The cast gives null both for no resource and for one of another kind, so the argument is
    // tested to tell them apart. Only the second is an error.
    if (!resource) {
        ASR_LOGI("set load resource, set resource null");
    } else if (!mResource) {
        ASR_LOGE("set load resource failed, can not cast");
    }
    mResourceConfigs = configs;
}

void TdnnDecoder::UnloadResource() {
    // The run and the search both use the resource, so they end before it is unloaded. Afterwards
    // CreateDecoder fails until a resource is set again.
    EndRun();
    DropDecoder();
    if (mResource) {
        ASR_LOGI("unload resource");
        mResource->UnloadResource();
        mResource.reset();
    }
}

void TdnnDecoder::SetDecExtFunction(DecExtFunction& ext) {
    ThreadedDecoder::SetDecExtFunction(ext);
    // A gain out of range falls back to 1 and is not clamped: 12 becomes 1, not 10.
    if (mGain < 1 || mGain > kMaxGain) {
        mGain = 1;
    }
}

void TdnnDecoder::SetLowThresReportFlag(int /*channel*/, bool enable) {
    mLowThresReport = enable;
    ASR_LOGI("set low thres report flag, %{public}d, %{public}s", mChannel, enable ? "true" : "false");
}

void TdnnDecoder::UpdateWordConfThres() {
    if (!mPostProcessor) {
        ASR_LOGE("post processor is null");
        return;
    }
    mPostProcessor->UpdateConfThres();
}

void TdnnDecoder::UpdateResourceScenario(int scene, int index) {
    if (!mResource) {
        ASR_LOGE("decoder resource is null");
        return;
    }
    // Stored in the shared resource and not in this decoder, so other holders of the same resource
    // see the change.
    mResource->mScene = scene;
    mResource->mIndex = index;
}

}  // namespace DodazOreduz::Speech::Asr
