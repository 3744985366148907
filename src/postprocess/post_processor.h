#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postprocess/post_process_info.h"

namespace DodazOreduz::Speech::Asr {

class KaldiDecoderResource;
class LocalAsrEngineParams;

// The "trigger_type" of a wake-up by a member of the multi-channel composite.
inline constexpr int kMultiChannelTriggerType = 2;

// Turns each decoding step into a decision and a result text. A decoder gets a new one for every run.
//
// It is set up and released while the decoding thread is not running, and otherwise belongs to that thread.
// The exceptions are the two threshold updates: any thread may call them during a run, and they apply from the
// next step.
class PostProcessor {
public:
    virtual ~PostProcessor() = default;
    PostProcessor(const PostProcessor&) = delete;
    PostProcessor& operator=(const PostProcessor&) = delete;

    virtual void SetScenario(uint32_t scene) { mScene = scene; }
    virtual uint32_t GetScenario() const { return mScene; }

    // Must succeed before the first step. The end-to-end decoders pass no resource.
    virtual bool InitProcessor(std::shared_ptr<KaldiDecoderResource> /*resource*/,
                               std::shared_ptr<LocalAsrEngineParams> /*params*/) {
        return false;
    }

    // Replaces `out` with the step's middle result, or with the final result JSON if `info.isResult` is set.
    // An empty text means that there is nothing to report.
    virtual void PostProcess(const PostProcessInfo& /*info*/, std::string& /*out*/) {}

    // Whether decoding may end before the audio does.
    virtual bool CheckQuit() { return false; }

    virtual void ReleaseProcessor();

    // Whether the end of speech may end the run.
    virtual bool IsWordsDetected() const { return false; }

    // Whether the search should restart. It counts its calls: ask once after each chunk.
    virtual bool CheckReset() { return false; }

    // Return the word threshold, or the multimodal one, to its high value.
    virtual void UpdateConfThres() {}
    virtual void UpdateMultimodalConfThres() {}

    // The score to report when a run ends without a result.
    virtual float GetScore() const { return 0.0f; }

    // The number of channels whose network outputs one step carries.
    virtual void SetDataChannelNum(uint32_t count) { mDataChannelNum = count; }

    virtual void CheckNewWordsRaised() {}

    // Forgets the previous run. InitProcessor begins with it.
    virtual void InitParams() {}

protected:
    PostProcessor() = default;

    // Takes the labels and word ids from a linear path, and clears the words.
    void GetDecSentence(const kaldi::Lattice* bestPath);
    void CheckDetectedWords() { mWordsDetected = !mWords.empty(); }

    uint32_t mScene = 0;
    std::shared_ptr<KaldiDecoderResource> mResource;
    std::shared_ptr<LocalAsrEngineParams> mEngineParams;

    // The last best path: its transition ids, its word ids and one text for each word id.
    std::vector<int32_t> mInputLabels;
    std::vector<int32_t> mWordIds;
    std::vector<std::string> mWords;

    bool mWordsDetected = false;
    bool mNewWordsMissing = false;
    uint32_t mDataChannelNum = 1;
};

}  // namespace DodazOreduz::Speech::Asr
