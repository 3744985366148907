#pragma once

#include "decoder/tdnn_nnet2_decoder.h"

namespace DodazOreduz::Speech::Asr {

// The nnet2 member of the multi-channel composite. In place of levels and partial results it sends every chunk's
// result that is not "unconfident", and it occupies a fast core only while it decodes a chunk.
class MxcTdnnNnet2Decoder : public TdnnNnet2Decoder {
public:
    MxcTdnnNnet2Decoder(unsigned decoderId, int channel, int channelNum);
    ~MxcTdnnNnet2Decoder() override;

    void HandleReportPcm(const std::string& reportJson) override;

private:
    void BindCore(bool fast) override;
    void NofifyPartialRestult(const std::string& /*text*/) override {}
    void NofifyRmsChange(float /*level*/) override {}
    void ParseMiddleResult(const std::string& text) override;
    void ParseReportInfo(const std::string& text) override;
};

}  // namespace DodazOreduz::Speech::Asr
