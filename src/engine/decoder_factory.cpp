#include "engine/decoder_factory.h"

#include "composite/mxc_decoder_composite.h"
#include "composite/phone_decoder_composite.h"
#include "decoder/tdnn_nnet2_decoder.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "DecoderFactory";

}  // namespace

std::shared_ptr<AsrDecoder> DecoderFactory::CreateDecoder(DecoderType type) {
    std::shared_ptr<AsrDecoder> decoder;
    switch (type) {
        case kDecoderTdnnNnet2:
            decoder = MakeSharedNoThrow<TdnnNnet2Decoder>();
            break;
        case kDecoderMxcComposite:
            decoder = MakeSharedNoThrow<MxcDecoderComposite>();
            break;
        case kDecoderPhoneComposite:
            decoder = MakeSharedNoThrow<PhoneDecoderComposite>();
            break;
        default:
            ASR_LOGE("unknown decoder type %{public}d", static_cast<int>(type));
            break;
    }
    if (decoder) {
        ASR_LOGI("Create decoder success, %{public}d", static_cast<int>(type));
    } else {
        ASR_LOGE("Create decoder failed, %{public}d", static_cast<int>(type));
    }
    return decoder;
}

}  // namespace DodazOreduz::Speech::Asr
