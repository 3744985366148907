#include "decoder/composite_decoder_factory.h"

#include "decoder/e2e_decoder.h"
#include "decoder/mxc_tdnn_nnet2_decoder.h"
#include "decoder/tdnn_nnet3_decoder.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "CompositeDecoderFactory";

}  // namespace

std::shared_ptr<AsrDecoder> CompositeDecoderFactory::CreateDecoder(DecoderType type, unsigned decoderId, int channel,
                                                                   int channelNum) {
    switch (type) {
        case kDecoderTdnnNnet2:
            return MakeSharedNoThrow<MxcTdnnNnet2Decoder>(decoderId, channel, channelNum);
        case kDecoderTdnnNnet3:
            return MakeSharedNoThrow<TdnnNnet3Decoder>(decoderId, channel, channelNum);
        case kDecoderE2E:
            return MakeSharedNoThrow<E2EDecoder>(decoderId, channel, channelNum);
        case kDecoderReserved:
        case kDecoderConformer:
            return nullptr;
        default:
            ASR_LOGE("unknown decoder type %{public}d", static_cast<int>(type));
            return nullptr;
    }
}

}  // namespace DodazOreduz::Speech::Asr
