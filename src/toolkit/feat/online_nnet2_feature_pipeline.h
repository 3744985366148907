#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "toolkit/feat/feature_options.h"
#include "toolkit/feat/online_feature_interface.h"

namespace kaldi {

class OnlinePitchFeature;
class OnlineSpectralFeature;
class TransitionModel;

// Speaker adaptation is not supported. These hold its settings and its state, and have no effect.
struct OnlineIvectorExtractionInfo {
    bool use_most_recent_ivector = true;
    bool greedy_ivector_extractor = false;
};

struct OnlineIvectorExtractorAdaptationState {
    explicit OnlineIvectorExtractorAdaptationState(const OnlineIvectorExtractionInfo&) {}
};

struct OnlineSilenceWeightingConfig {
    std::string silence_phones_str;
    float silence_weight = 1.0f;
    float max_state_duration = -1.0f;
};

struct OnlineSilenceWeighting {
    OnlineSilenceWeighting(const TransitionModel&, const OnlineSilenceWeightingConfig&,
                           int32 /*frameSubsamplingFactor*/ = 1) {}
};

struct OnlineNnet2FeaturePipelineConfig {
    std::string feature_type = "mfcc";  // or "fbank" or "plp"
    bool add_pitch = false;
    OnlineSilenceWeightingConfig silence_weighting_config;
};

// All options of a pipeline. It starts from a configuration and the defaults; a pipeline checks it when it is built.
struct OnlineNnet2FeaturePipelineInfo {
    OnlineNnet2FeaturePipelineInfo() = default;
    explicit OnlineNnet2FeaturePipelineInfo(const OnlineNnet2FeaturePipelineConfig& config)
        : feature_type(config.feature_type),
          add_pitch(config.add_pitch),
          silence_weighting_config(config.silence_weighting_config) {}

    std::string feature_type = "mfcc";
    MfccOptions mfcc_opts;
    PlpOptions plp_opts;
    FbankOptions fbank_opts;
    bool add_pitch = false;
    ProcessPitchOptions pitch_process_opts;
    OnlineIvectorExtractionInfo ivector_extractor_info;
    OnlineSilenceWeightingConfig silence_weighting_config;
};

// The input of an acoustic network: the spectral features of a stream, followed by its pitch features if those are on.
// For one thread. Misuse raises a toolkit error.
class OnlineNnet2FeaturePipeline final : public OnlineFeatureInterface {
public:
    // Raises a toolkit error for an unknown feature type or options out of range. It keeps no reference to `info`.
    explicit OnlineNnet2FeaturePipeline(const OnlineNnet2FeaturePipelineInfo& info);
    ~OnlineNnet2FeaturePipeline() override;

    // The rate must be kSampleRate, and the input must not have been finished.
    void AcceptWaveform(BaseFloat sampleRate, const BaseFloat* samples, size_t count);

    // Releases the frames that were waiting for the audio after them.
    void InputFinished();

    int32 Dim() const override;
    int32 NumFramesReady() const override;
    bool IsLastFrame(int32 frame) const override { return mFinished && frame == NumFramesReady() - 1; }
    BaseFloat FrameShiftInSeconds() const override { return kFrameShiftMs / 1000.0f; }
    void GetFrame(int32 frame, BaseFloat* features) override;

    // Promises that earlier frames will not be fetched again, which keeps memory and work per call constant.
    // The last ready frame always stays. The single-utterance decoders call this themselves.
    void DiscardFramesBefore(int32 frame);

    void SetAdaptationState(const OnlineIvectorExtractorAdaptationState&) {}

private:
    std::unique_ptr<OnlineSpectralFeature> mSpectral;
    std::unique_ptr<OnlinePitchFeature> mPitch;  // null without pitch
    int32 mFirstKept = 0;
    bool mFinished = false;
};

}  // namespace kaldi
