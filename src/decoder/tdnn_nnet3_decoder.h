#pragma once

#include "decoder/tdnn_decoder.h"

namespace DodazOreduz::Speech::Asr {

// The TDNN decoder for nnet3 models, which only the composites use. It serves the keyword scenes alone.
class TdnnNnet3Decoder : public TdnnDecoder {
public:
    TdnnNnet3Decoder(unsigned decoderId, int channel, int channelNum);
    TdnnNnet3Decoder(int decoderId, DecoderChannelType channel);
    ~TdnnNnet3Decoder() override;

    bool LoadResource(DecoderResourceConfigs& configs, const std::shared_ptr<LocalAsrEngineParams>& params) override;

private:
    bool LoadParams(bool addPitch) override;
    KaldiDecoder CreateKaldiDecoder(const Nnet2Components& components) override;
    void AdjustEngineParams(LocalAsrEngineParams& params) const override;
};

}  // namespace DodazOreduz::Speech::Asr
