#pragma once

#include <json/forwards.h>

#include <memory>
#include <string>

#include "toolkit/feat/online_nnet2_feature_pipeline.h"
#include "toolkit/search/decoder_config.h"
#include "toolkit/search/online_endpoint.h"
#include "toolkit/search/single_utterance_nnet2_decoder.h"

namespace DodazOreduz::Speech::Asr {

// The options of a TDNN decoder's features and search, for one run. A new record holds the keyword scenes' values.
class TdnnDecoderParams {
public:
    virtual ~TdnnDecoderParams() = default;

    kaldi::OnlineNnet2FeaturePipelineInfo mFeatureInfo;
    kaldi::OnlineEndpointConfig mEndpointConfig;

protected:
    TdnnDecoderParams();
};

class TdnnNnet2DecoderParams : public TdnnDecoderParams {
public:
    explicit TdnnNnet2DecoderParams(std::string configPath = {});

    // Takes every value from the section "DecoderParams" of the configuration file; a missing key reads as 0.
    bool LoadParams();

    kaldi::OnlineNnet2DecodingConfig mDecodingConfig;

private:
    void LoadFeatureInfo(const Json::Value& section);
    void LoadDecodingConfig(const Json::Value& search, const Json::Value& network);

    std::string mConfigPath;
};

class TdnnNnet3DecoderParams : public TdnnDecoderParams {
public:
    TdnnNnet3DecoderParams();

    kaldi::LatticeFasterDecoderConfig mDecoderConfig;
};

}  // namespace DodazOreduz::Speech::Asr
