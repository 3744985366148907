/*
 * Holds the settings for feature extraction and search, first as built-in defaults and then, for
 * the nnet2 kind, as read from a JSON file. The constructors fill in the defaults, the base class
 * those for features and the derived classes those for the search. LoadParams then overwrites many
 * of them section by section. A key missing from the file does not keep its default but reads as
 * 0, false or an empty text, so a file has to be complete. After a failed load the settings may be
 * partly replaced and should not be used.
 */
#include "decoder/tdnn_decoder_params.h"

#include <json/value.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "TdnnDecoderParams";

// Values may be numbers or texts; all are read as text, by their leading digits. A text without them reads as 0.
int IntOf(const Json::Value& section, const char* key) {
    // A missing key gives an empty text and so 0, and "12.7" gives 12. Digits beyond the range
    // stop at its limit: "3000000000" becomes 2147483647. An array or object cannot be read as
    // text and throws, which LoadParams catches.
    const long long number = std::strtoll(section[key].asString().c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

float FloatOf(const Json::Value& section, const char* key) {
    return Utils::StringUtil::LeadingFloat(section[key].asString());
}

// Deployed files are tuned with the fractions of beams and frequencies dropped.
float WholeFloatOf(const Json::Value& section, const char* key) {
    // "13.5" becomes 13, and "0.5" becomes 0, so this does not suit values that are normally below
    // one.
    return static_cast<float>(IntOf(section, key));
}

bool FlagOf(const Json::Value& section, const char* key) {
    // Accepts the JSON value true as well as the text "true", since both read as the same text.
    // Other spellings, such as "True" or 1, count as false.
    return section[key].asString() == "true";
}

kaldi::LatticeFasterDecoderConfig SearchDefaults(float beam) {
    // Fields not named here keep the defaults of the config type.
    kaldi::LatticeFasterDecoderConfig config;
    config.beam = beam;
    config.max_active = 7000;
    config.keep_alternatives = false;
    return config;
}

}  // namespace

TdnnDecoderParams::TdnnDecoderParams() {
    mFeatureInfo.feature_type = "mfcc";
    kaldi::MfccOptions& mfcc = mFeatureInfo.mfcc_opts;
    // Dither adds random noise to the samples. Without it the same audio gives the same features
    // each time.
    mfcc.frame_opts.dither = 0.0f;
    mfcc.mel_opts.num_bins = 40;
    mfcc.mel_opts.low_freq = 40.0f;
    // In Kaldi a negative upper limit is an offset from half the sampling rate: at 16 kHz, -200
    // means 7800 Hz.
    mfcc.mel_opts.high_freq = -200.0f;
    mfcc.num_ceps = 40;
    mfcc.use_energy = false;

    mFeatureInfo.add_pitch = true;
    mFeatureInfo.pitch_process_opts.normalization_left_context = 10;
    mFeatureInfo.pitch_process_opts.normalization_right_context = 10;

    mEndpointConfig.silence_phones = "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20;";
}

TdnnNnet2DecoderParams::TdnnNnet2DecoderParams(std::string configPath) : mConfigPath(std::move(configPath)) {
    // Turns off the random noise on the pitch change, for the same repeatable features as without
    // dither. LoadFeatureInfo sets neither value, so both hold after a load.
    mFeatureInfo.pitch_process_opts.delta_pitch_noise_stddev = 0.0f;
    mFeatureInfo.ivector_extractor_info.use_most_recent_ivector = true;
    mFeatureInfo.ivector_extractor_info.greedy_ivector_extractor = true;
    mDecodingConfig.decoder_opts = SearchDefaults(/*beam=*/10.0f);
    mDecodingConfig.decodable_opts.max_nnet_batch_size = 512;
}

TdnnNnet3DecoderParams::TdnnNnet3DecoderParams() : mDecoderConfig(SearchDefaults(/*beam=*/16.0f)) {}

bool TdnnNnet2DecoderParams::LoadParams() {
    const std::optional<std::string> text = Utils::FileUtil::ReadFile(mConfigPath);
    if (!text) {
        ASR_LOGE("cannot open json file");
        return false;
    }
    Json::Value root;
    if (!Utils::StringUtil::ParseJsonStr(*text, root)) {
        ASR_LOGE("parse json fail");
        return false;
    }
    try {
        // A missing section reads as null, and each key in it as empty. A section of the wrong
        // type throws instead, and ends in the handler below.
        const Json::Value& section = root["DecoderParams"];
        LoadFeatureInfo(section["FeatureInfo"]);
        LoadDecodingConfig(section["DecoderConfig"], section["DnnConfig"]);
        // Replaces the default list even when the file has none, which leaves it empty.
        mEndpointConfig.silence_phones = section["endpoint"]["silence_phones"].asString();
    } catch (const Json::Exception&) {
        ASR_LOGE("decoder params have the wrong type");
        return false;
    }

    // Absent or unreadable values arrive here as 0, so this also turns away a file that leaves
    // them out.
    if (mDecodingConfig.decoder_opts.prune_interval < 1 || mDecodingConfig.decodable_opts.max_nnet_batch_size < 1) {
        ASR_LOGE("prune_interval and max_nnet_batch_size must be at least 1");
        return false;
    }
    return true;
}

void TdnnNnet2DecoderParams::LoadFeatureInfo(const Json::Value& section) {
    mFeatureInfo.feature_type = section["feature_type"].asString();
    mFeatureInfo.add_pitch = FlagOf(section, "add_pitch");

    kaldi::MfccOptions& mfcc = mFeatureInfo.mfcc_opts;
    mfcc.use_energy = FlagOf(section, "use_energy");
    mfcc.mel_opts.num_bins = IntOf(section, "num_bins");
    mfcc.num_ceps = IntOf(section, "num_ceps");
    mfcc.mel_opts.low_freq = WholeFloatOf(section, "low_freq");
    mfcc.mel_opts.high_freq = WholeFloatOf(section, "high_freq");

    mFeatureInfo.pitch_process_opts.normalization_left_context = IntOf(section, "normalization_left_context");
    mFeatureInfo.pitch_process_opts.normalization_right_context = IntOf(section, "normalization_right_context");
    mFeatureInfo.ivector_extractor_info.use_most_recent_ivector = FlagOf(section, "use_most_recent_ivector");
    mFeatureInfo.ivector_extractor_info.greedy_ivector_extractor = FlagOf(section, "greedy_ivector_extractor");
}

// Overwrites the beam, the active limit and the batch size that the constructor set.
// keep_alternatives is not read from the file and stays as SearchDefaults left it.
void TdnnNnet2DecoderParams::LoadDecodingConfig(const Json::Value& search, const Json::Value& network) {
    kaldi::LatticeFasterDecoderConfig& decoder = mDecodingConfig.decoder_opts;
    decoder.max_active = IntOf(search, "max_active");
    decoder.min_active = IntOf(search, "min_active");
    decoder.prune_interval = IntOf(search, "prune_interval");
    decoder.beam = WholeFloatOf(search, "beam");
    decoder.lattice_beam = WholeFloatOf(search, "lattice_beam");
    // Read with its fraction, unlike the beams above: a scale such as 0.1 would otherwise become
    // 0. The same goes for acoustic_scale.
    decoder.prune_scale = FloatOf(search, "prune_scale");

    mDecodingConfig.decodable_opts.acoustic_scale = FloatOf(network, "acoustic_scale");
    mDecodingConfig.decodable_opts.max_nnet_batch_size = IntOf(network, "max_nnet_batch_size");
}

}  // namespace DodazOreduz::Speech::Asr
