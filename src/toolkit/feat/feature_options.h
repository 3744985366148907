#pragma once

#include <cstdint>

namespace kaldi {

// All features are computed from 16 kHz samples on the 16-bit scale, in frames of 25 ms every 10 ms.
inline constexpr int32_t kSampleRate = 16000;
inline constexpr int32_t kFrameShiftMs = 10;
inline constexpr int32_t kFrameLengthMs = 25;

struct FrameExtractionOptions {
    float dither = 1.0f;  // standard deviation of the noise added to each sample
};

struct MelBanksOptions {
    int32_t num_bins = 23;
    float low_freq = 20.0f;
    float high_freq = 0.0f;  // if not positive, an offset from half the sample rate
};

struct MfccOptions {
    FrameExtractionOptions frame_opts;
    MelBanksOptions mel_opts;
    int32_t num_ceps = 13;
    bool use_energy = true;  // the log energy replaces the first cepstrum
};

struct FbankOptions {
    FrameExtractionOptions frame_opts;
    MelBanksOptions mel_opts;
};

struct PlpOptions {
    FrameExtractionOptions frame_opts;
    MelBanksOptions mel_opts;
};

struct ProcessPitchOptions {
    // The frames around each one whose mean log pitch is subtracted. Those to the right delay the features.
    int32_t normalization_left_context = 75;
    int32_t normalization_right_context = 75;
    float delta_pitch_noise_stddev = 0.005f;
};

}  // namespace kaldi
