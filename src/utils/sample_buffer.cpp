#include "utils/sample_buffer.h"

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "SampleBuffer";
constexpr uint32_t kMinPoolSize = 2;

}  // namespace

std::shared_ptr<SampleBuffer> AllocateSampleBufs(uint32_t bufferBytes, uint32_t& count) {
    if (bufferBytes == 0 || count == 0) {
        ASR_LOGE("invalid params");
        return nullptr;
    }
    auto buffers = MakeSharedArrayNoThrow<SampleBuffer>(static_cast<int32_t>(count));
    if (!buffers) {
        ASR_LOGE("make shared sample buffer array failed");
        return nullptr;
    }

    const auto storageBytes = static_cast<int32_t>((bufferBytes + 3) & ~3U);
    uint32_t made = 0;
    for (; made < count; ++made) {
        SampleBuffer& buffer = buffers.get()[made];
        buffer.data = MakeSharedArrayNoThrow<unsigned char>(storageBytes);
        if (!buffer.data) {
            ASR_LOGW("make shared sample buffer[%{public}d] failed", made);
            break;
        }
        buffer.capacity = bufferBytes;
    }
    if (made < kMinPoolSize) {
        count = 0;
        return nullptr;
    }
    count = made;
    return buffers;
}

void ReleaseSampleBufs(const std::shared_ptr<SampleBuffer>& buffers, uint32_t count) {
    if (!buffers || count == 0) {
        ASR_LOGE("invalid params");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        buffers.get()[i] = SampleBuffer();
    }
}

}  // namespace DodazOreduz::Speech::Utils
