/*
 * Sets up a decoder and holds the state that other threads may exchange with it. The listener, the
 * voice detector and the post processor must be set before InitDecoder, which refuses to run
 * without them and works out the chunk size. Sync requests pass through one atomic value, report
 * audio through a mutex.
 */
#include "decoder/asr_decoder.h"

#include <fstream>

#include "config/local_asr_engine_params.h"
#include "frontend/voice_detector.h"
#include "postprocess/post_processor_factory.h"
#include "toolkit/nnet2/skip_frame.h"
#include "utils/file_util.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "AsrDecoder";
constexpr int64_t kMaxChunkMs = 2000;  // Of all channels together.
constexpr int64_t kBytesPerMs = AsrDecoder::kSampleBufferBytes / AsrDecoder::kSampleBufferMs;

}  // namespace

// InitDecoder calls this, so an earlier SetAutoQuit or SetSyncChunk is lost and has to be made
// again afterwards.
void AsrDecoder::InitParams() {
    mAutoQuit = true;
    DisableDBNorm();
    mSyncChunk = kNoSyncRequest;
}

bool AsrDecoder::InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) {
    // The copy is adopted only in the last step, so a failed call leaves `mParams` and the chunk
    // size as they were.
    auto workingCopy = params ? params->MakeWorkingCopy() : nullptr;
    if (!workingCopy || !mListener || !mVoiceDetector || !mPostProcessor) {
        ASR_LOGE("init decoder failed, invalid params");
        return false;
    }
    InitParams();
    if (!mVoiceDetector->Init(params)) {
        ASR_LOGE("init detector failed");
        return false;
    }

    const int64_t chunkMs = int64_t{params->chunk_length_ms_} * mDataChannelNum;
    // Rounds down to whole buffers. At 32 bytes per millisecond, 100 ms of one channel are 3200
    // bytes; with buffers of 1280 bytes that makes 2 buffers, or 1280 samples. A chunk shorter
    // than one buffer is rejected.
    const int64_t buffersPerChunk = chunkMs * kBytesPerMs / mBufferSize;
    if (buffersPerChunk < 1 || chunkMs > kMaxChunkMs) {
        ASR_LOGE("chunk length is invalid, init decoder fail");
        return false;
    }
    mChunkBytes = buffersPerChunk * mBufferSize;
    mChunkSamples = mChunkBytes / sizeof(int16_t);
    ASR_LOGI("chunk length: %{public}u samples", mChunkSamples);

    mParams = std::move(workingCopy);
    return true;
}

void AsrDecoder::SetListener(std::shared_ptr<AsrDecoderListener> listener) {
    mListener = std::move(listener);
}

void AsrDecoder::SetVoiceDetector(std::shared_ptr<VoiceDetector> detector) {
    mVoiceDetector = std::move(detector);
}

bool AsrDecoder::SetPostProcessor(int scene) {
    auto postProcessor = PostProcessorFactory::CreatePostProcessor(scene);
    if (!postProcessor) {
        ASR_LOGE("post processor is null");
        return false;
    }
    mPostProcessor = std::move(postProcessor);
    return true;
}

void AsrDecoder::SetAutoQuit(bool autoQuit) {
    ASR_LOGI("autoQuit flag %{public}d", autoQuit);
    mAutoQuit = autoQuit;
}

void AsrDecoder::SetSkipFrame(bool skip) {
    ASR_LOGI("is skip frame %{public}d", skip);
    kaldi::g_skip_frame = skip;
}

void AsrDecoder::SetSyncChunk(unsigned chunk, unsigned decoderType) {
    // The type fills the upper 32 bits and the chunk the lower ones, so a reader never mixes two
    // requests. Type 2 and chunk 5 give 0x200000005.
    mSyncChunk = uint64_t{decoderType} << 32 | chunk;
    ASR_LOGI("sync chunk: %{public}u, channel: %{public}d, decoder type: %{public}u", chunk, mChannel, decoderType);
}

bool AsrDecoder::TakeSyncRequest(uint32_t chunksDone) {
    // A request that has just been replaced is left for the next step.
    uint64_t request = mSyncChunk;
    // The cast leaves the chunk number: a request for chunk 5 waits at 4 and is taken from 5 on.
    // The exchange clears it, so only one caller gets it.
    return request != kNoSyncRequest && chunksDone >= static_cast<uint32_t>(request) &&
           mSyncChunk.compare_exchange_strong(request, kNoSyncRequest);
}

ReportAudio AsrDecoder::GetReportData() const {
    const std::lock_guard lock(mReportMutex);
    return mReportData;
}

void AsrDecoder::SetReportData(ReportAudio audio) {
    const std::lock_guard lock(mReportMutex);
    mReportData = std::move(audio);
}

std::string AsrDecoder::GetSelfDefWakeupWords(const std::string& path) {
    if (!Utils::FileUtil::FileExist(path.c_str())) {
        ASR_LOGE("self words file not exist, path:%{public}s", path.c_str());
        return {};
    }
    std::ifstream file(path);
    if (!file) {
        ASR_LOGE("cannot open self words file");
        return {};
    }
    // Only the first line counts. An empty file gives the same empty string as a missing one.
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace DodazOreduz::Speech::Asr
