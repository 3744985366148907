#include "decoder/tdnn_decoder_params.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;

TEST(TdnnDecoderParams, ValuesAreReadAsTextAndMissingOnesAsZero) {
    const TempDir dir;
    WriteFile(dir / "config.json", R"({"DecoderParams": {  // A comment.
        "DecoderConfig": {"max_active": "900", "prune_interval": 7, "beam": 10.9, "lattice_beam": "4.5",
                          "prune_scale": "0.25"},
        "DnnConfig": {"acoustic_scale": 0.5, "max_nnet_batch_size": "64"},
        "FeatureInfo": {"feature_type": "plp", "add_pitch": "True", "use_energy": true, "num_bins": 30, "num_ceps": 12,
                        "high_freq": "-400.7", "normalization_left_context": 3, "normalization_right_context": 4}}})");
    TdnnNnet2DecoderParams params(dir / "config.json");
    ASSERT_TRUE(params.LoadParams());

    const auto& search = params.mDecodingConfig.decoder_opts;
    EXPECT_EQ(std::tuple(search.max_active, search.min_active, search.prune_interval), std::tuple(900, 0, 7));
    EXPECT_EQ(std::tuple(search.beam, search.lattice_beam, search.prune_scale), std::tuple(10.0f, 4.0f, 0.25f));
    const auto& network = params.mDecodingConfig.decodable_opts;
    EXPECT_EQ(std::tuple(network.acoustic_scale, network.max_nnet_batch_size), std::tuple(0.5f, 64));

    const auto& features = params.mFeatureInfo;
    EXPECT_EQ(features.feature_type, "plp");
    EXPECT_EQ(std::tuple(features.add_pitch, features.mfcc_opts.use_energy), std::tuple(false, true));
    const auto& mel = features.mfcc_opts.mel_opts;
    EXPECT_EQ(std::tuple(mel.num_bins, features.mfcc_opts.num_ceps, mel.low_freq, mel.high_freq),
              std::tuple(30, 12, 0.0f, -400.0f));
    const auto& pitch = features.pitch_process_opts;
    EXPECT_EQ(std::tuple(pitch.normalization_left_context, pitch.normalization_right_context), std::tuple(3, 4));
    EXPECT_EQ(params.mEndpointConfig.silence_phones, "");
}

TEST(TdnnDecoderParams, AnUnusableFileFailsTheLoad) {
    const TempDir dir;
    EXPECT_FALSE(TdnnNnet2DecoderParams(dir / "config.json").LoadParams());
    for (const char* text : {
             "{",
             "[1]",
             R"({"DecoderParams": 1})",
             R"({"DecoderParams": {"DecoderConfig": {"prune_interval": 25}}})",
             R"({"DecoderParams": {"DnnConfig": {"max_nnet_batch_size": 512}}})",
             R"({"DecoderParams": {"DecoderConfig": {"prune_interval": 25, "beam": [10]},
                                   "DnnConfig": {"max_nnet_batch_size": 512}}})",
         }) {
        WriteFile(dir / "config.json", text);
        EXPECT_FALSE(TdnnNnet2DecoderParams(dir / "config.json").LoadParams()) << text;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
