/*
 * Sends the same audio to a spectral extractor and, if enabled, a pitch extractor, and joins their
 * output into one vector per frame. Audio comes in through AcceptWaveform until InputFinished
 * closes the stream. GetFrame serves the frames from mFirstKept up to the last one that is ready
 * in both extractors, and DiscardFramesBefore moves the lower end of that range forward.
 */
#include "toolkit/feat/online_nnet2_feature_pipeline.h"

#include <algorithm>

#include "toolkit/feat/online_pitch_feature.h"
#include "toolkit/feat/online_spectral_feature.h"
#include "toolkit/io/error.h"

namespace kaldi {
namespace {

std::unique_ptr<OnlineSpectralFeature> MakeSpectralFeature(const OnlineNnet2FeaturePipelineInfo& info) {
    if (info.feature_type == "mfcc") {
        return std::make_unique<OnlineSpectralFeature>(info.mfcc_opts);
    }
    if (info.feature_type == "fbank") {
        return std::make_unique<OnlineSpectralFeature>(info.fbank_opts);
    }
    if (info.feature_type == "plp") {
        return std::make_unique<OnlineSpectralFeature>(info.plp_opts);
    }
    KALDI_ERROR("Unknown feature type \"", info.feature_type, "\": expected mfcc, fbank or plp");
}

}  // namespace

OnlineNnet2FeaturePipeline::OnlineNnet2FeaturePipeline(const OnlineNnet2FeaturePipelineInfo& info)
    : mSpectral(MakeSpectralFeature(info)),
      mPitch(info.add_pitch ? std::make_unique<OnlinePitchFeature>(info.pitch_process_opts) : nullptr) {}

OnlineNnet2FeaturePipeline::~OnlineNnet2FeaturePipeline() = default;

void OnlineNnet2FeaturePipeline::AcceptWaveform(BaseFloat sampleRate, const BaseFloat* samples, size_t count) {
    if (sampleRate != kSampleRate) {
        KALDI_ERROR("Audio at ", sampleRate, " Hz; features need ", kSampleRate, " Hz");
    }
    // Stands before the test of mFinished, so an empty block is accepted even after the end of the
    // input.
    if (count == 0) {
        return;
    }
    if (mFinished) {
        KALDI_ERROR("Audio after the input was finished");
    }
    mSpectral->AcceptWaveform(samples, count);
    if (mPitch) {
        mPitch->AcceptWaveform(samples, count);
    }
}

void OnlineNnet2FeaturePipeline::InputFinished() {
    // Pitch is told of the end once; repeated calls change nothing.
    if (mPitch && !mFinished) {
        mPitch->InputFinished();
    }
    mFinished = true;
}

int32 OnlineNnet2FeaturePipeline::Dim() const {
    return mSpectral->Dim() + (mPitch ? OnlinePitchFeature::kDim : 0);
}

int32 OnlineNnet2FeaturePipeline::NumFramesReady() const {
    // Pitch may hold frames back until later audio arrives, so the slower extractor sets the
    // count.
    return mPitch ? std::min(mSpectral->NumFramesReady(), mPitch->NumFramesReady()) : mSpectral->NumFramesReady();
}

void OnlineNnet2FeaturePipeline::GetFrame(int32 frame, BaseFloat* features) {
    if (frame < mFirstKept || frame >= NumFramesReady()) {
        KALDI_ERROR("Feature frame ", frame, " is outside the frames at hand, ", mFirstKept, " to ",
                    NumFramesReady() - 1);
    }
    mSpectral->GetFrame(frame, features);
    // The pitch values follow the spectral ones: if those are 13, pitch starts at features[13].
    if (mPitch) {
        mPitch->GetFrame(frame, features + mSpectral->Dim());
    }
}

void OnlineNnet2FeaturePipeline::DiscardFramesBefore(int32 frame) {
    // With 10 frames ready, a request for frame 15 is cut to 9, which keeps the last ready frame.
    // The outer maximum stops the mark from moving back, and from becoming -1 when no frame is
    // ready.
    mFirstKept = std::max(mFirstKept, std::min(frame, NumFramesReady() - 1));
    mSpectral->DiscardFramesBefore(mFirstKept);
    if (mPitch) {
        mPitch->DiscardFramesBefore(mFirstKept);
    }
}

}  // namespace kaldi
