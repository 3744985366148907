#include "decoder/decoder.h"

#include "decoder/e2e_decoder.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EDecoder";

}  // namespace

void Decoder::HandleResult(const std::string& result) {
    mOwner.CallbackResult(result);
}

bool Decoder::WasInterrupted() const {
    const bool cancel = mOwner.toCancel;
    const bool stop = mOwner.toStop;
    if (cancel || stop) {
        ASR_LOGI("decoder finish, cancal: %{public}d, stop: %{public}d", cancel, stop);
    }
    return cancel || stop;
}

}  // namespace DodazOreduz::Speech::Asr
