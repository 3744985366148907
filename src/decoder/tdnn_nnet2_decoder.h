#pragma once

#include <memory>

#include "decoder/tdnn_decoder.h"

namespace kaldi::nnet2 {
class Nnet;
}

namespace DodazOreduz::Speech::Asr {

class ExternalNnet;

// The TDNN decoder for nnet2 models: the engine's own decoder, and a member of the two-stage composite. The network
// runs on the CPU or, with "UseCustNnet", on an executor.
class TdnnNnet2Decoder : public TdnnDecoder {
public:
    TdnnNnet2Decoder();
    TdnnNnet2Decoder(int decoderId, DecoderChannelType channel);
    ~TdnnNnet2Decoder() override;

    bool LoadResource(DecoderResourceConfigs& configs, const std::shared_ptr<LocalAsrEngineParams>& params) override;
    void ReleaseDecoder() override;

protected:
    TdnnNnet2Decoder(unsigned decoderId, int channel, int channelNum);

private:
    bool LoadParams(bool addPitch) override;
    KaldiDecoder CreateKaldiDecoder(const Nnet2Components& components) override;
    bool NnetComputerInit(const kaldi::nnet2::Nnet& nnet);

    std::unique_ptr<ExternalNnet> mExternalNnet;  // It serves all searches of a run.
};

}  // namespace DodazOreduz::Speech::Asr
