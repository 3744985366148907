#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "compute/asr_nnet_computer_factory.h"
#include "decoder/threaded_decoder.h"

namespace DodazOreduz::Speech::Asr {

class Decoder;
class FeatureExtraction;

// Spots wake words with an end-to-end network instead of a graph search. Only the composites make one.
//
// A member of the multi-channel composite, or one whose "ModelType" is not 0, streams (DoubleStreamDecoder); any
// other judges the last two seconds when its audio ends (SlideWindowDecoder). SetDecExtFunction decides this, and so
// must come before SetPostProcessor and InitDecoder. After a stop, as after a cancel, nothing more is sent.
class E2EDecoder : public ThreadedDecoder {
public:
    E2EDecoder(unsigned decoderId, int channel, int channelNum = 1, int sampleBufSize = kSampleBufferBytes);
    ~E2EDecoder() override;

    // Both only note the paths: the executor loads the model.
    bool LoadResource(DecoderResourceConfigs& configs, const std::shared_ptr<LocalAsrEngineParams>& params) override;
    void SetLoadResource(std::shared_ptr<DecoderResource> resource, DecoderResourceConfigs& configs) override;

    // Chooses the second runtime where the configuration names no NPU back end.
    void SetPlatformFeature(bool enable) override { mPlatformFeature = enable; }
    bool SetPostProcessor(int scene) override;

    // Succeeds without an executor: such a run hears nothing, but a streaming one asks again before every chunk.
    // Streaming needs a "Dimension" of 10 and chunks of a multiple of 100 ms.
    using ThreadedDecoder::InitDecoder;
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) override;
    bool StartDecoding() override;
    void ReleaseDecoder() override { InternalRelease(); }

    void HandleReportPcm(const std::string& reportJson) override;

private:
    friend class Decoder;
    friend class DoubleStreamDecoder;
    friend class NnetStream;
    friend class SlideWindowDecoder;

    bool IsStreaming() const { return mMultiChannel || mModelType != 0; }

    void InitE2EParams();
    bool CheckModelShape() const;
    bool InitBuffer();
    bool CreateMfccProcessor();
    bool CreateNNComputer();
    Utils::ComputerConfig MakeComputerConfig() const;
    void DropNNComputer();
    void InternalRelease();

    // On the decoding thread.
    void DecodeThreadMain() override;
    bool LogsEveryQuit() const override { return true; }
    void CreateNNDecoder();
    void DecodeLoop();
    void PostDecode();
    void ResetSyncChunk();
    uint32_t ReceivedChunks() const { return static_cast<uint32_t>(mDecodedBytes / mChunkBytes); }
    void GetPostProcessResult(const Utils::NnetTensor& scores, std::string& result);
    // An empty result is sent as "no_speech".
    void CallbackResult(const std::string& result);

    std::atomic<bool> mPlatformFeature = false;

    // The model's settings, fixed for a run.
    NnetComputeType mComputeType = NnetComputeType::kNpu;
    uint32_t mModelType = 0;
    uint32_t mDimension = 0;
    uint32_t mLastStateSize = 0;
    bool mSelfDefWakeup = false;  // The user has a wake word of their own, which the network does not know.

    std::shared_ptr<Utils::INnetComputer> mNnetComputer;
    std::shared_ptr<FeatureExtraction> mMfccProcessor;
    std::shared_ptr<Utils::SilenceBuf> mChunkBuf;  // The latest chunk's worth of audio.
    std::shared_ptr<Decoder> mNNDecoder;

    uint64_t mDecodedBytes = 0;  // Taken from the queue, or dropped from it.
    uint32_t mDecodedChunks = 0;
    std::string mLastResult;
};

}  // namespace DodazOreduz::Speech::Asr
