#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "postprocess/kaldi_score_matcher.h"
#include "postprocess/post_processor.h"

namespace DodazOreduz::Speech::Asr {

// The base of the post-processors that judge a best path. Its middle result is the text of the matched words.
// It ends a run when the same word has matched for enough steps or the path has stopped changing.
class Nnet2PostProcessor : public PostProcessor {
public:
    bool InitProcessor(std::shared_ptr<KaldiDecoderResource> resource,
                       std::shared_ptr<LocalAsrEngineParams> params) override;
    void PostProcess(const PostProcessInfo& info, std::string& out) override;
    bool CheckQuit() override;
    void ReleaseProcessor() override;
    bool CheckReset() override;
    void InitParams() override;

protected:
    // The final result. It tells of the last middle step: the final call matches nothing itself.
    virtual void GenerateResult(std::string& /*out*/) {}
    virtual void MiddleProcess(const PostProcessInfo& info, std::string& out);

    // Takes the labels, word ids and words from the step's path.
    void ReadWords(const PostProcessInfo& info);

    // Renews `mMatchedWords`, counts the repeats of the last one, and returns the matcher's count.
    int MatchWords(const PostProcessInfo& info, bool lowThresReport);

    bool HasRepeatedEnough() const;

    // The number of frames at the end of the path whose transition ids are at most `lastSilenceLabel`.
    size_t CountTrailingSilence(int32_t lastSilenceLabel) const;

    // The search restarts after this much silence, but not before this many steps have passed.
    static constexpr size_t kResetSilenceFrames = 14;
    static constexpr int64_t kResetSteps = 16;

    std::shared_ptr<KaldiScoreMatcher> mScoreMatcher;
    std::vector<MatchedWord> mMatchedWords;
    int mUnconfNum = 0;         // The unconfident phones of the last word that reached a score.
    uint32_t mRepeatCount = 0;  // Consecutive steps that ended on `mLastResult`.
    int64_t mStepsSinceReset = 0;

private:
    void Id2Words();
    bool CheckNewWordsRaisedByScore(const kaldi::Lattice* bestPath);
    void CalRepeatChunkNum(int matchedNum);

    std::string mLastResult;
    PhoneRuns mPhones;
    PhoneRuns mLastPhones;  // As they were when their sequence last changed.
    int64_t mUnchangedMs = 0;
};

}  // namespace DodazOreduz::Speech::Asr
