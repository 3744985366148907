// The road of the audio from the host's thread to the decoding thread.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decoder/asr_decoder.h"
#include "dodaz_asr/error_code.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::SampleBuffer;

constexpr char kLogTag[] = "AsrDecoder";

constexpr double kNormalizedPeak = 23197.2591985448;  // 3 dB below full scale.
constexpr int kNoScaling = 0;

// In chunks.
constexpr uint64_t kMaxLagNormal = 100;
constexpr uint64_t kMaxLagRealTime = 3;

int FindPeak(const int16_t* samples, size_t count) {
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::abs(int{samples[i]}));
    }
    if (peak == 0 && count > 0) {
        ASR_LOGW("sample max is 0");
    }
    return peak;
}

// Scales the buffer's samples that became whole after its first `doneBytes` bytes. A write may end within a sample.
void DoDBNorm(SampleBuffer& buffer, uint32_t doneBytes, int peak) {
    auto* samples = reinterpret_cast<int16_t*>(buffer.data.get());
    for (size_t i = doneBytes / sizeof(int16_t); i < buffer.usedSize / sizeof(int16_t); ++i) {
        samples[i] =
            static_cast<int16_t>(std::clamp<double>(samples[i] * kNormalizedPeak / peak, INT16_MIN, INT16_MAX));
    }
}

}  // namespace

int AsrDecoder::InitBufferQueue(unsigned count) {
    const std::lock_guard lock(mBufferMutex);
    if (mBufferQueueInited) {
        return kSuccess;
    }
    const uint32_t bufferSize = mBufferSize * mDataChannelNum;
    mBufferCount = count;
    mSampleBufs = Utils::AllocateSampleBufs(bufferSize, mBufferCount);
    if (!mSampleBufs) {
        ASR_LOGE("create sample buffer fail, out of memory");
        return kErrorNoMemory;
    }
    ASR_LOGI("buffer count %{public}u", mBufferCount);
    if (!mFreeQueue.Init(mBufferCount)) {
        ASR_LOGE("create free buffer queue fail, out of memory");
        return kErrorNoMemory;
    }
    if (!mRecordQueue.Init(mBufferCount)) {
        ASR_LOGE("create record buffer queue fail, out of memory");
        return kErrorNoMemory;
    }

    for (uint32_t i = 0; i < mBufferCount; ++i) {
        mFreeQueue.Push(mSampleBufs.get() + i);
    }
    mBufferSize = bufferSize;
    mBufferQueueInited = true;
    return kSuccess;
}

void AsrDecoder::ClearBufferQueue() {
    ASR_LOGI("clear buffer queue");
    const std::lock_guard lock(mBufferMutex);
    for (SampleBuffer* buffer = nullptr; mRecordQueue.Pop(buffer);) {
        RecycleBuffer(buffer);
    }
    RecycleBuffer(std::exchange(mPartialBuffer, nullptr));
    mWrittenBytes = 0;
}

void AsrDecoder::ResetIntake() {
    const std::lock_guard lock(mBufferMutex);
    mBufferEnd = false;
    mDbNormBuffer.reset();
    mDbNormLen = 0;
}

void AsrDecoder::EnableDBNorm(unsigned short max) {
    ASR_LOGI("enable dbnorm, max %{public}u", max);
    const std::lock_guard lock(mBufferMutex);
    mDbNormEnabled = true;
    mDbNormMax = max;
    if (max == 0 && !mDbNormBuffer) {
        mDbNormBuffer = MakeSharedArrayNoThrow<int16_t>(size_t{mBufferCount} * mBufferSize / sizeof(int16_t));
    }
}

void AsrDecoder::DisableDBNorm() {
    const std::lock_guard lock(mBufferMutex);
    mDbNormEnabled = false;
    mDbNormMax = 0;
    mDbNormBuffer.reset();
    mDbNormLen = 0;
}

void AsrDecoder::WriteAudio(unsigned char* buffer, int length, int offset, int size) {
    const std::lock_guard lock(mBufferMutex);
    if (!IsBufferValid(buffer, length, offset, size)) {
        return;
    }
    if (size <= 0) {
        WriteBufferEnd();
    } else if (!mDbNormEnabled) {
        WriteToBufferQueue(buffer + offset, size, kNoScaling);
        // Lost bytes count as well, and normalised ones do not: only live audio can leave the decoder behind.
        mWrittenBytes += size;
    } else if (mDbNormMax == 0) {
        WriteToDBNormBuffer(buffer + offset, size);
    } else {
        WriteToBufferQueue(buffer + offset, size, mDbNormMax);
    }
}

bool AsrDecoder::IsBufferValid(const unsigned char* buffer, int length, int offset, int size) const {
    if (!mBufferQueueInited) {
        ASR_LOGW("buffer queue is not inited");
        return false;
    }
    if (buffer == nullptr) {
        ASR_LOGW("buffer is null");
        return false;
    }
    if (offset < 0 || offset > length) {
        ASR_LOGW("offset error");
        return false;
    }
    if (size > length - offset) {
        ASR_LOGW("buffer overflow");
        return false;
    }
    return true;
}

void AsrDecoder::WriteToDBNormBuffer(const unsigned char* bytes, uint32_t size) {
    const uint32_t total = mBufferCount * mBufferSize;
    if (size > total) {
        ASR_LOGE("Invalid dataLen %{public}d", static_cast<int>(size));
        return;
    }
    if (size > total - mDbNormLen) {
        ASR_LOGE("No enough buffer to cache, remain %{public}u, data %{public}d", total - mDbNormLen,
                 static_cast<int>(size));
        return;
    }
    if (!mDbNormBuffer) {
        ASR_LOGE("memcpy_s failed");
        return;
    }
    std::memcpy(reinterpret_cast<unsigned char*>(mDbNormBuffer.get()) + mDbNormLen, bytes, size);
    mDbNormLen += size;
}

void AsrDecoder::WriteToBufferQueue(const unsigned char* bytes, uint32_t size, int peak) {
    while (size > 0) {
        if (mPartialBuffer == nullptr && !mFreeQueue.Pop(mPartialBuffer)) {
            ASR_LOGW("buffer full, decoder id: %{public}u, channel:%{public}d", GetDecoderId(), mChannel);
            return;
        }
        SampleBuffer& buffer = *mPartialBuffer;
        const uint32_t used = buffer.usedSize;
        const uint32_t count = std::min(size, buffer.RemainSize());
        std::memcpy(buffer.data.get() + used, bytes, count);
        buffer.usedSize += count;
        bytes += count;
        size -= count;

        if (peak != kNoScaling) {
            DoDBNorm(buffer, used, peak);
        }
        if (buffer.RemainSize() == 0) {
            mRecordQueue.Push(std::exchange(mPartialBuffer, nullptr));
        }
    }
}

void AsrDecoder::WriteBufferEnd() {
    if (mDbNormEnabled && mDbNormMax == 0 && mDbNormBuffer) {
        ASR_LOGI("Do db norm while buffer end is set");
        const int peak = FindPeak(mDbNormBuffer.get(), mDbNormLen / sizeof(int16_t));
        WriteToBufferQueue(reinterpret_cast<const unsigned char*>(mDbNormBuffer.get()), mDbNormLen, peak);
        mDbNormLen = 0;
    }
    if (mPartialBuffer != nullptr) {
        mRecordQueue.Push(std::exchange(mPartialBuffer, nullptr));
    }
    ASR_LOGW("no valid data to buffer, set buffer end flag");
    mBufferEnd = true;
}

bool AsrDecoder::ReadSampleBuffer(SampleBuffer*& buffer) {
    const std::lock_guard lock(mBufferMutex);
    return mRecordQueue.Pop(buffer);
}

void AsrDecoder::ReleaseSampleBuffer(SampleBuffer* buffer) {
    const std::lock_guard lock(mBufferMutex);
    RecycleBuffer(buffer);
}

void AsrDecoder::RecycleBuffer(SampleBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->usedSize = 0;
        mFreeQueue.Push(buffer);
    }
}

bool AsrDecoder::IsDecodingDelayed(uint32_t chunksDone) const {
    const uint64_t received = ChunksReceived();
    if (received <= chunksDone) {
        return false;
    }
    if (mDecodeMode != kDecodeModeNormal && mDecodeMode != kDecodeModeRealTime) {
        ASR_LOGW("unknown decode mode %{public}d", mDecodeMode);
        return false;
    }
    const uint64_t lag = received - chunksDone;
    if (lag <= (mDecodeMode == kDecodeModeNormal ? kMaxLagNormal : kMaxLagRealTime)) {
        return false;
    }
    ASR_LOGI("decoding progress accumulated %{public}u chunks", static_cast<unsigned>(lag));
    return true;
}

int AsrDecoder::DropDataAndChaseUp(uint32_t& chunksDone, uint32_t heldBytes) {
    const uint64_t received = ChunksReceived();
    if (received <= chunksDone) {
        return 0;
    }
    const auto chunks = static_cast<int64_t>(received - chunksDone - 1);
    const int64_t buffers = chunks * (mChunkBytes / mBufferSize) - heldBytes / mBufferSize;
    ASR_LOGI(
        "buffer size: %{public}u, already buffered size %{public}u, drop %{public}d chunks, %{public}d sample buffs",
        mBufferSize, heldBytes, static_cast<int>(chunks), static_cast<int>(buffers));

    SampleBuffer* buffer = nullptr;
    for (int64_t i = 0; i < buffers && ReadSampleBuffer(buffer); ++i) {
        ReleaseSampleBuffer(buffer);
    }
    // Fewer buffers were there if the queue overflowed; those that were lost count as dropped.
    chunksDone += chunks;
    return static_cast<int>(buffers * mBufferSize);
}

}  // namespace DodazOreduz::Speech::Asr
