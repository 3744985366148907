#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decoder/recent_audio.h"
#include "decoder/threaded_decoder.h"
#include "toolkit/feat/feature_options.h"
#include "toolkit/search/lattice.h"

namespace kaldi {
class DecodingGraph;
class OnlineNnet2FeaturePipeline;
class SingleUtteranceNnetDecoder;
}  // namespace kaldi

namespace DodazOreduz::Speech::Asr {

class KaldiDecoderResource;
class TdnnDecoderParams;

// What a search borrows, kept alive for as long as it runs.
struct Nnet2Components {
    std::shared_ptr<const TdnnDecoderParams> params;
    std::shared_ptr<const KaldiDecoderResource> resource;
    std::shared_ptr<const kaldi::DecodingGraph> graph;
    std::shared_ptr<kaldi::OnlineNnet2FeaturePipeline> featurePipeline;
};

// Finds the speech among the sample buffers, searches a graph for it chunk by chunk, and has the post-processor
// judge the best path after each chunk. The derived classes supply the kind of network.
//
// A run that ends by itself sends kAsrEventResultFollows (if anything was decoded), the result and kAsrEventEnded.
// A stopped run sends the same without the last, a cancelled one nothing.
// Destroying a decoder releases it as ReleaseDecoder does; a release before that is harmless.
class TdnnDecoder : public ThreadedDecoder {
public:
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params) override;
    // `addPitch` applies to the keyword scenes; the others have it in their configuration.
    bool InitDecoder(std::shared_ptr<LocalAsrEngineParams> params, bool addPitch) override;
    void SetLowThresReportFlag(int channel, bool enable) override;
    void SetDecExtFunction(DecExtFunction& ext) override;
    bool StartDecoding() override;
    void ReleaseDecoder() override;
    void UnloadResource() override;
    void SetLoadResource(std::shared_ptr<DecoderResource> resource, DecoderResourceConfigs& configs) override;
    void UpdateWordConfThres() override;
    void UpdateResourceScenario(int scene, int index) override;

protected:
    using KaldiDecoder = std::shared_ptr<kaldi::SingleUtteranceNnetDecoder>;

    TdnnDecoder(unsigned decoderId, int channel, int channelNum);

    // Sets mDecoderParams.
    virtual bool LoadParams(bool addPitch) = 0;
    // A new search over the components. On failure it logs and returns nothing.
    virtual KaldiDecoder CreateKaldiDecoder(const Nnet2Components& components) = 0;
    // Changes what the kind of network requires in the engine's record, or in a copy of it.
    virtual void AdjustEngineParams(LocalAsrEngineParams& /*params*/) const {}

    // The steps in which a member of the multi-channel composite differs. All run on the decoding thread.
    virtual void BindCore(bool /*fast*/) {}
    virtual void NofifyPartialRestult(const std::string& text);
    virtual void NofifyRmsChange(float level);
    virtual void ParseMiddleResult(const std::string& text);
    virtual void ParseReportInfo(const std::string& /*text*/) {}

    // The "result_type" of a result text, which is parsed into `result`. Nothing, after a warning, if it has none.
    static std::optional<std::string> ParseResultType(const std::string& text, Json::Value& result);

    std::shared_ptr<TdnnDecoderParams> mDecoderParams;
    std::shared_ptr<KaldiDecoderResource> mResource;

    uint32_t mBufIndex = 0;  // The sample buffers taken in this run.
    // Its value when the word threshold, or the multimodal one, last changed.
    uint32_t mConfUpdateIndex = 0;
    uint32_t mMultimodalUpdateIndex = 0;

private:
    enum class Point {
        kSpeech,          // Or a pause within it.
        kLeadingSilence,  // Not decoded.
        kEnd,
    };

    // tdnn_decoder.cpp: the owner's side.
    void InitTdnnParams();
    bool PrepareRun(bool addPitch);
    bool CreateDecoder();
    bool CreateBuffer();
    void DropDecoder();

    // tdnn_decoder_loop.cpp: from sample buffers to decoded chunks.
    void DecodeThreadMain() override;
    std::optional<bool> ExceedsMaxLen() const override;
    void DecodeLoop();
    void CheckAndReloadFstRes();
    void RefreshThresholds();
    Point DetectPoint(const Utils::SampleBuffer& buffer);
    Point EnhenceDetectPoint(const Utils::SampleBuffer& buffer);
    bool ProcessDetectedPoint(const Utils::SampleBuffer& buffer);
    bool NothingDecoded() const { return mChunkFill == 0 && mChunkCount == 0; }
    void WriteSilBuf2Chunk();
    void WriteSampleBuf2Chunk(const Utils::SampleBuffer& buffer);
    void Decode();
    void DecodeOneChunk(bool inputFinished);
    void RebuildDecoder();
    void PostDecode();
    void ResetDecoder();

    // tdnn_decoder_results.cpp: from best paths to events.
    bool GetFramesDecoded() const;
    bool GetBestResult(bool isFinal, std::string& text);
    void GetPostProcessResult(bool isFinal, bool isResult, std::string& text);
    void FinalDecodeProcess();
    void DecodeRemainder();
    void CallbackResult(std::string result);
    static std::string ParseFinalResult(const std::string& text);

    Nnet2Components mComponents;
    KaldiDecoder mKaldiDecoder;
    uint64_t mFedSamples = 0;  // Given to the present feature pipeline.
    // Longer than any phrase, so that one spoken across a rebuild is heard whole by the new decoder.
    static constexpr size_t kSamplesHeardAgain = 3 * kaldi::kSampleRate;
    // The latest samples decoded, for a rebuilt decoder to hear again; a reset leaves only the last few.
    RecentAudio mRecentSamples{kSamplesHeardAgain};
    kaldi::Lattice mLattice;
    kaldi::Lattice mSecondLattice;
    std::string mResult;  // Of the latest chunk.

    std::shared_ptr<float> mChunkBuffer;  // Of mChunkSamples samples.
    uint32_t mChunkFill = 0;
    uint32_t mChunkCount = 0;
    std::shared_ptr<Utils::SilenceBuf> mPreRollBuf;  // The silence just before the speech.

    // The limits of the end-point rules and what is held against them, all in sample buffers.
    uint32_t skipNoiseBufNum = 0;
    uint32_t frontPointBufNum = 0;
    uint32_t endPointBufNum = 0;
    uint32_t shortVoiceBufNum = 0;
    uint32_t mSilenceCount = 0;
    uint32_t mNoWordCount = 0;
    uint32_t mSpeechBufCount = 0;
    bool mSpeechStarted = false;

    // In seconds of audio.
    uint32_t mConfUpdateInterval = 0;
    uint32_t mMultimodalUpdateInterval = 0;

    std::atomic<bool> mLowThresReport = false;
};

}  // namespace DodazOreduz::Speech::Asr
