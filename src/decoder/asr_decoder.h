#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "decoder/asr_decoder_listener.h"
#include "decoder/decoder_type.h"
#include "resource/decoder_resource.h"
#include "resource/decoder_resource_configs.h"
#include "utils/producer_consumer_queue.h"
#include "utils/sample_buffer.h"

namespace DodazOreduz::Speech::Asr {

struct DecoderInfo;
class PostProcessor;
class VoiceDetector;

// How far a decoder may fall behind the writer before it drops audio.
enum DecodeMode : int {
    kDecodeModeNormal = 0,    // 100 chunks.
    kDecodeModeRealTime = 1,  // 3 chunks.
};

// What a scene asks of its decoder beyond the defaults.
struct DecExtFunction {
    bool mMultiChannel = false;  // The decoder is a member of the multi-channel composite.
    int mGain = 1;
    int mDecodeMode = kDecodeModeNormal;
};

// The audio that a decoder saved for its latest report. It is never changed, only replaced.
struct ReportAudio {
    std::shared_ptr<unsigned char> data;  // Empty before the first report.
    uint32_t bytes = 0;                   // Of all channels together.
    uint32_t channelNum = 1;
};

// The interface of all decoders, with the audio intake that they share.
//
// The owner sets a decoder up once (InitBufferQueue, SetVoiceDetector, SetListener). For each run it calls
// SetDecExtFunction, SetPostProcessor, LoadResource, InitDecoder, SetAutoQuit and StartDecoding, and afterwards
// StopDecoding or CancelDecoding, ReleaseDecoder and UnloadResource. These calls and the setters must not overlap one
// another, but the setters may come while the decoder runs. WriteAudio may be called from any thread at any time.
class AsrDecoder {
public:
    // 40 ms of one channel.
    static constexpr uint32_t kSampleBufferBytes = 1280;
    static constexpr uint32_t kSampleBufferMs = 40;

    AsrDecoder() = default;
    AsrDecoder(const AsrDecoder&) = delete;
    AsrDecoder& operator=(const AsrDecoder&) = delete;
    virtual ~AsrDecoder() = default;

    // Makes `count` sample buffers, once. Returns 0 or an ErrorCode.
    virtual int InitBufferQueue(unsigned count);
    // Discards the audio that waits.
    virtual void ClearBufferQueue();

    // Prepares a run. It undoes SetAutoQuit, EnableDBNorm and SetSyncChunk.
    virtual bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params);
    virtual bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> /*params*/, bool /*addPitch*/) { return true; }

    virtual void SetListener(std::shared_ptr<AsrDecoderListener> listener);
    virtual void SetVoiceDetector(std::shared_ptr<VoiceDetector> detector);
    virtual bool SetPostProcessor(int scene);
    // Whether a run may end before its audio does.
    virtual void SetAutoQuit(bool autoQuit);
    // Applies to every nnet2 network of the process.
    virtual void SetSkipFrame(bool skip);
    // Scales the audio so that `max` comes to lie at -3 dB. With 0 the audio is held back until it ends, and is then
    // scaled by its own peak.
    virtual void EnableDBNorm(unsigned short max);
    virtual void SetCompositeNum(int /*num*/, int /*maxNum*/) {}
    virtual void SetLowThresReportFlag(int /*channel*/, bool /*enable*/) {}
    // Asks for the latest result and kAsrEventSyncReached once `chunk` chunks are decoded. From any thread.
    virtual void SetSyncChunk(unsigned chunk, unsigned decoderType);
    virtual void SetDecoderInfos(const std::vector<DecoderInfo>& /*infos*/) {}
    virtual void SetDecExtFunction(DecExtFunction& ext) = 0;

    virtual bool StartDecoding() = 0;
    // Queues the `size` bytes at `offset` of a buffer of `length` bytes; a size of 0 marks the end of the audio.
    // It never waits: what does not fit is lost.
    virtual void WriteAudio(unsigned char* buffer, int length, int offset, int size);
    // Both return when the run is over, and leave queued audio undecoded. After a cancel no result is sent.
    virtual void StopDecoding() = 0;
    virtual void CancelDecoding() = 0;
    virtual void ReleaseDecoder() = 0;

    virtual bool LoadResource(DecoderResourceConfigs& /*configs*/,
                              const std::shared_ptr<LocalAsrEngineParams>& /*params*/) {
        return true;
    }
    virtual void UnloadResource() {}
    // In place of LoadResource, for a member whose composite does the loading.
    virtual void SetLoadResource(std::shared_ptr<DecoderResource> /*resource*/, DecoderResourceConfigs& /*configs*/) {}
    // The graph set is reloaded before the next sample buffer.
    virtual void SetReloadFstRes() { mReloadFst = true; }

    // For large-vocabulary decoders.
    virtual bool LoadDecodableInfo() { return true; }
    virtual void UnloadDecodableInfo() {}
    virtual void LoadRescoreRes() {}
    virtual void UnloadRescoreRes() {}
    virtual bool LoadUpdateRes(const std::string& /*path*/, std::vector<std::pair<void*, void*>>& /*graphs*/) {
        return true;
    }

    virtual void UpdateWordConfThres() {}
    virtual void SetDecoderMode(int /*mode*/) {}
    virtual void SetCompositeFeature(bool /*enable*/) {}
    virtual void SetEnableWriteE2E(bool /*enable*/) {}
    virtual void SetPlatformFeature(bool /*enable*/) {}
    virtual void SetNativeBind(bool bind) { mNativeBind = bind; }

    // Only the multi-channel composite has reports; the others return nothing and leave `length` alone.
    virtual std::shared_ptr<unsigned char> GetCloudReportData(unsigned /*decoderId*/, int /*channel*/,
                                                              int& /*length*/) {
        return nullptr;
    }
    virtual void ClearReportData() { SetReportData({}); }
    virtual void UpdateResourceScenario(int /*scene*/, int /*index*/) {}
    virtual void HandleReportPcm(const std::string& /*reportJson*/) {}
    virtual void SetNormalDecoderType(int /*type*/) {}
    virtual void SetKws1WakeupType(int /*type*/) {}
    virtual void SetSupportUnconfWord(bool /*enable*/) {}

    // The number of channels in one sample buffer. It must be set before InitBufferQueue.
    virtual void SetDataChannelNum(int count) { mDataChannelNum = count > 1 ? count : 1; }
    virtual unsigned GetDecoderId() const { return mDecoderId; }
    virtual unsigned GetChannelBufferSize() const { return mBufferSize / mDataChannelNum; }
    int GetChannel() const { return mChannel; }

    // From any thread.
    ReportAudio GetReportData() const;

protected:
    // The first line of the file that holds the user's own wake word, or "".
    static std::string GetSelfDefWakeupWords(const std::string& path);

    // The decoding thread's side of the queue. Every buffer that was read must be released.
    bool ReadSampleBuffer(Utils::SampleBuffer*& buffer);
    void ReleaseSampleBuffer(Utils::SampleBuffer* buffer);
    // A tap on the decoded audio: the decoding loops hand every sample buffer they take to WriteHookData. Both do
    // nothing.
    void WriteHookData(const Utils::SampleBuffer* /*buffer*/) const {}
    void ReleaseHook() const {}
    // Whether the end of the audio was marked.
    bool IsBufferEnd() const { return mBufferEnd; }
    // Undoes the end mark and frees the audio that normalisation holds back.
    void ResetIntake();

    // Whether the writer is further ahead than the decode mode allows.
    bool IsDecodingDelayed(uint32_t chunksDone) const;
    // Drops all chunks but the newest and counts them as done. `heldBytes` is what the caller has already read of its
    // unfinished chunk, and will drop itself. Returns the bytes taken out of the queue.
    int DropDataAndChaseUp(uint32_t& chunksDone, uint32_t heldBytes);

    // True, once, when the chunk that SetSyncChunk asked for is done.
    bool TakeSyncRequest(uint32_t chunksDone);

    void SetReportData(ReportAudio audio);

    std::shared_ptr<LocalAsrEngineParams> mParams;  // The run's working copy.
    std::shared_ptr<AsrDecoderListener> mListener;
    std::shared_ptr<VoiceDetector> mVoiceDetector;
    std::shared_ptr<PostProcessor> mPostProcessor;
    DecoderResourceConfigs mResourceConfigs;

    uint32_t mDecoderId = 0;
    int mChannel = 0;
    int mChannelNum = 0;
    uint32_t mDataChannelNum = 1;
    uint32_t mBufferSize = kSampleBufferBytes;  // Of all data channels together.
    uint32_t mChunkBytes = 0;                   // What is decoded at a time: a whole number of sample buffers.
    uint32_t mChunkSamples = 0;
    int mDecodeMode = kDecodeModeNormal;

    std::atomic<bool> mAutoQuit = true;
    std::atomic<bool> mReloadFst = false;
    std::atomic<bool> mNativeBind = false;

private:
    using BufferQueue = Utils::ProducerConsumerQueue<Utils::SampleBuffer*>;

    static constexpr uint64_t kNoSyncRequest = UINT64_MAX;

    void InitParams();
    void DisableDBNorm();
    uint64_t ChunksReceived() const { return mChunkBytes == 0 ? 0 : mWrittenBytes / mChunkBytes; }

    // These need mBufferMutex.
    bool IsBufferValid(const unsigned char* buffer, int length, int offset, int size) const;
    void WriteToDBNormBuffer(const unsigned char* bytes, uint32_t size);
    void WriteToBufferQueue(const unsigned char* bytes, uint32_t size, int peak);
    void WriteBufferEnd();
    void RecycleBuffer(Utils::SampleBuffer* buffer);

    // Each sample buffer is in one of the two queues, is the partial one, or is with the decoding thread.
    std::mutex mBufferMutex;
    bool mBufferQueueInited = false;
    uint32_t mBufferCount = 0;
    std::shared_ptr<Utils::SampleBuffer> mSampleBufs;
    BufferQueue mFreeQueue;
    BufferQueue mRecordQueue;
    Utils::SampleBuffer* mPartialBuffer = nullptr;
    std::atomic<bool> mBufferEnd = false;
    std::atomic<uint64_t> mWrittenBytes = 0;

    // Also under mBufferMutex.
    bool mDbNormEnabled = false;
    uint16_t mDbNormMax = 0;
    std::shared_ptr<int16_t> mDbNormBuffer;  // As large as the queue.
    uint32_t mDbNormLen = 0;                 // In bytes.

    std::atomic<uint64_t> mSyncChunk = kNoSyncRequest;  // The chunk, and above it the type of the decoder that asks.

    mutable std::mutex mReportMutex;
    ReportAudio mReportData;
};

}  // namespace DodazOreduz::Speech::Asr
