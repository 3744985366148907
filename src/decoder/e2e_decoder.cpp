// The owner's side: set-up and release.

#include "decoder/e2e_decoder.h"

#include "compute/model_crypto.h"
#include "config/local_asr_engine_params.h"
#include "decoder/e2e_framing.h"
#include "frontend/mfcc_processor.h"
#include "frontend/silence_buf.h"
#include "postprocess/mxc_post_processor.h"
#include "postprocess/phone_post_processor.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace E2EFraming;

constexpr char kLogTag[] = "E2EDecoder";

// Far beyond any model; it keeps a bad configuration from sizing the buffers.
constexpr uint32_t kMaxDimension = 1000;

// Only the number of coefficients comes from the configuration. The window is two units, 640
// samples or 40 ms at 16 kHz, so frames taken 20 ms apart overlap by half. The FFT of 1024 points
// is the next power of two above that and gives the filters 512 bins.
FeatureOptions MfccOptions(uint32_t dimension) {
    constexpr int32_t kFilterCount = 40;
    constexpr int32_t kFftSize = 1024;
    return {{kFilterCount, kFftSize / 2, /*sampleRate=*/16000.0f, /*lowFrequency=*/40.0f, /*highFrequency=*/7800.0f},
            {kHanningWindow, kWindowSamples, kFftSize},
            {kFilterCount, dimension}};
}

// Either of the two known values in the configuration wins. Any other value leaves the choice to
// the platform flag.
int32_t ChooseImplementor(int configured, bool platformFeature) {
    if (configured == Utils::kVelqImplementor || configured == Utils::kThirdImplementor) {
        return configured;
    }
    return platformFeature ? Utils::kThirdImplementor : Utils::kVelqImplementor;
}

// With decryption disabled, `config` keeps the values it came with, and the model is loaded as
// unencrypted.
void InitModelCryptoCfg(const DecryptConfig& setting, Utils::NnetDecryptConfig& config) {
    if (!setting.decrypt_enable_) {
        ASR_LOGW("decrypt is disable");
        return;
    }
    // If this fails, so does the load of the model.
    ModelCrypto::CreateModelCrypto();
    config.is_encrypted_ = true;
    ModelCrypto::InitNnetDecryptConfig(config);
}

}  // namespace

E2EDecoder::E2EDecoder(unsigned decoderId, int channel, int channelNum, int sampleBufSize)
    : ThreadedDecoder(decoderId, channel, channelNum, sampleBufSize) {}

E2EDecoder::~E2EDecoder() {
    // The run has to end here and not in a base destructor: by then this class's members are gone,
    // and virtual calls no longer reach its overrides.
    InternalRelease();
}

bool E2EDecoder::LoadResource(DecoderResourceConfigs& configs,
                              const std::shared_ptr<LocalAsrEngineParams>& /*params*/) {
    // InitDecoder and MakeComputerConfig read these paths, so they must be set before InitDecoder.
    mResourceConfigs = configs;
    return true;
}

void E2EDecoder::SetLoadResource(std::shared_ptr<DecoderResource> /*resource*/, DecoderResourceConfigs& configs) {
    mResourceConfigs = configs;
}

bool E2EDecoder::SetPostProcessor(int scene) {
    // The new processor is built in a local and stored only once it is set up, so a failed
    // allocation leaves the earlier mPostProcessor in place. InitDecoder uses that member, so this
    // must have succeeded once before it.
    std::shared_ptr<PostProcessor> processor;
    if (mMultiChannel) {
        processor = MakeSharedNoThrow<MxcPostProcessor>();
    } else {
        processor = MakeSharedNoThrow<PhonePostProcessor>();
    }
    if (!processor) {
        ASR_LOGE("post processor is null");
        return false;
    }
    processor->SetDataChannelNum(mDataChannelNum);
    processor->SetScenario(scene);
    mPostProcessor = std::move(processor);
    return true;
}

bool E2EDecoder::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) {
    // Whatever an earlier initialisation left goes first, so that a repeated call builds its
    // objects from the new settings.
    InitE2EParams();
    if (!AsrDecoder::InitDecoder(std::move(params))) {
        return false;
    }
    // These copies come before the checks and the executor, because IsStreaming depends on
    // mModelType and CreateNNComputer on mComputeType. `params` has been moved from, so the
    // settings are read through mParams.
    const VeLqConfParams& conf = mParams->e2e_decoder_conf_;
    mComputeType = static_cast<NnetComputeType>(conf.E2ENpuComputeType);
    mModelType = conf.ModelType;
    mDimension = conf.Dimension;
    mLastStateSize = conf.LastStateSize;

    if (!CheckModelShape() || !InitBuffer()) {
        ASR_LOGE("init buffer fail");
        return false;
    }
    if (!CreateNNComputer()) {
        ASR_LOGW("Create NNComputer fail");
    }
    if (!CreateMfccProcessor()) {
        ASR_LOGE("Create mfcc processor fail");
        // The executor may be up by now, so a failure from here on must undo what was built.
        InternalRelease();
        return false;
    }
    if (!mPostProcessor->InitProcessor(nullptr, mParams)) {
        ASR_LOGE("init post processor fail");
        InternalRelease();
        return false;
    }
    mInited = true;
    mSelfDefWakeup =
        !GetSelfDefWakeupWords(mResourceConfigs.mOnlineLexiconResPath + "/" + ResName::kWakeupWord).empty();
    ASR_LOGI("E2E init Decoder success,%{public}u, %{public}u, %{public}d", mModelType, mLastStateSize, mSelfDefWakeup);
    return true;
}

void E2EDecoder::InitE2EParams() {
    ResetRun();
    mNNDecoder.reset();
    // Without this, CreateNNComputer would find the old executor and keep it, with the old model
    // and settings.
    DropNNComputer();
    mReportSilenceBuf.reset();
    mMfccProcessor.reset();
    mDecodedBytes = 0;
    mDecodedChunks = 0;
    mLastResult.clear();
}

bool E2EDecoder::CheckModelShape() const {
    // A streaming model must have exactly kStreamDimension coefficients, as the step size is built
    // on it; any other model may have up to kMaxDimension.
    if (IsStreaming() ? mDimension != kStreamDimension : mDimension > kMaxDimension) {
        ASR_LOGE("unsupported feature dimension %{public}u", mDimension);
        return false;
    }
    // One channel needs 5 * 640 = 3200 bytes for a step, two channels 6400. A chunk of 6400 bytes
    // thus passes for one channel as two steps, while 8000 bytes would be two and a half steps and
    // is refused.
    if (IsStreaming() && mChunkBytes % (mDataChannelNum * kStepUnits * kUnitBytes) != 0) {
        ASR_LOGE("a chunk of %{public}u bytes is not a multiple of 100 ms", mChunkBytes);
        return false;
    }
    return true;
}

bool E2EDecoder::InitBuffer() {
    mReportBufferNum = mParams->report_audio_blocks_;
    mReportSilenceBuf = MakeSharedNoThrow<Utils::SilenceBuf>(mReportBufferNum, mBufferSize);
    // The count is in sample buffers, not bytes: a chunk of 6400 bytes with buffers of 1280 gives
    // 5.
    mChunkBuf = MakeSharedNoThrow<Utils::SilenceBuf>(mChunkBytes / mBufferSize, mBufferSize);
    return mReportSilenceBuf && mChunkBuf;
}

bool E2EDecoder::CreateMfccProcessor() {
    mMfccProcessor = MakeSharedNoThrow<MfccProcessor>();
    if (!mMfccProcessor) {
        ASR_LOGE("create mfcc Processor failed");
        return false;
    }
    // On failure the processor stays in mMfccProcessor, and the InternalRelease in InitDecoder
    // takes it down.
    if (!mMfccProcessor->Init(MfccOptions(mDimension))) {
        ASR_LOGE("init mfcc Processor failed");
        return false;
    }
    return true;
}

bool E2EDecoder::CreateNNComputer() {
    // An executor that is already up is kept, which makes repeated calls cheap.
    if (mNnetComputer) {
        return true;
    }
    mNnetComputer = AsrNnetComputerFactory::CreateAsrNnetComputer(mComputeType);
    if (!mNnetComputer) {
        ASR_LOGE("create nnetComputer failed");
        return false;
    }
    if (mNnetComputer->Init(MakeComputerConfig()) != Utils::kNnetSuccess) {
        // A null mNnetComputer is what marks the executor as missing. If the failed one stayed,
        // the next call would take it for a working one and return true.
        DropNNComputer();
        ASR_LOGW("init nnetComputer failed");
        return false;
    }
    return true;
}

Utils::ComputerConfig E2EDecoder::MakeComputerConfig() const {
    const VeLqConfParams& conf = mParams->e2e_decoder_conf_;
    Utils::ComputerConfig config;
    config.model_path_ = mResourceConfigs.mResPath + conf.E2ENpuModelName;  // One of the two brings the slash.
    config.model_name_ = conf.E2ENpuModelId;
    config.init_type_ = conf.E2ENpuInitType;
    config.load_async_ = conf.E2ENpuLoadAsyn;
    config.compute_async_ = conf.E2ENpuComputeAsyn;
    config.input_tensor_names_ = conf.inputTensorNames;
    config.output_tensor_names_ = conf.outputTensorNames;
    config.implementor_type_ = ChooseImplementor(conf.NpuImplementorType, mPlatformFeature);
    config.library_path_ = conf.E2ENpuLibraryPath;
    // A multi-channel member streams whatever its "ModelType" says, as in IsStreaming, so the
    // executor has to be told the same.
    config.decode_mode_ = mMultiChannel ? Utils::kDecodeStreaming : mModelType;
    InitModelCryptoCfg(conf.decrypt_config_, config.nnet_decrypt_config_);
    return config;
}

void E2EDecoder::DropNNComputer() {
    if (mNnetComputer) {
        // The pointer is shared, so resetting it need not end the executor; UnInit does its part
        // regardless of other holders.
        mNnetComputer->UnInit();
        mNnetComputer.reset();
    }
}

bool E2EDecoder::StartDecoding() {
    // The flag says that InitDecoder got to its end, not that there is an executor.
    if (!mInited) {
        ASR_LOGW("E2EDecoder is not inited");
        return false;
    }
    ASR_LOGI("start E2E decoding");
    return StartThread();
}

void E2EDecoder::InternalRelease() {
    // The run is released before the objects that the decoding thread works with. The null checks
    // below let a failed InitDecoder, ReleaseDecoder and the destructor come here one after the
    // other.
    ReleaseRun();
    mNNDecoder.reset();
    if (mMfccProcessor) {
        mMfccProcessor->Uninit();
        mMfccProcessor.reset();
    }
    DropNNComputer();
    mChunkBuf.reset();
}

}  // namespace DodazOreduz::Speech::Asr
