#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "postprocess/phone_runs.h"
#include "postprocess/post_process_info.h"
#include "postprocess/score_judge.h"
#include "resource/word_phone_indexer.h"

namespace DodazOreduz::Speech::Asr {

class KaldiDecoderResource;
class LocalAsrEngineParams;

struct ScoreMatcherInfo {
    const PostProcessInfo& step;
    const std::vector<int32_t>& wordIds;  // Those of the step's best path.
    bool isFinal = false;                 // Judge by the thresholds for the end of the utterance.
    bool lowThresReport = false;          // If nothing matches, try the multimodal thresholds.
};

struct MatchedWord {
    std::string text;
    float score = 0.0f;
};

struct WordsInfo {
    WordBoundary boundary;  // Of all the speech on the path, not only of the matched word.
    float score = -1.0f;    // The best that any word scored since the last GetWordsInfo.
};

// Decides after each decoding step which of the decoded target words were really spoken.
//
// A word is looked up among the phones of the best path. It fails if a phone is too short, a consonant too long, or
// too many phones score below their thresholds. Otherwise its score is the mean over its frames, and it matches if
// that exceeds the word threshold. The same paths are then judged again, as the scene asks, for a low-threshold
// report, for the beginning of the wake word and for a cloud report.
//
// A user who just failed is likely to try again, so a near miss lowers the word threshold a few steps later, and
// it stays low until it is raised again.
//
// It belongs to the decoding thread, except for the two functions that raise the thresholds.
class KaldiScoreMatcher {
public:
    KaldiScoreMatcher(std::shared_ptr<KaldiDecoderResource> resource, std::shared_ptr<LocalAsrEngineParams> params);

    // Returns the number of matched words, which replace `results`; those of a low-threshold report are put there
    // too, but not counted. A step without any word id leaves `results` as it was. If a word reached a score,
    // `unconfNum` receives the number of unconfident phones in the last one that did.
    int MatchTargetWords(const ScoreMatcherInfo& info, std::vector<MatchedWord>& results, int& unconfNum);

    // These three describe the last path that held a target word.
    void GetWordsInfo(WordsInfo& info);
    const std::vector<int32_t>& GetPhoneList() const { return mPhoneList; }  // Without the silences.
    std::vector<std::string> GetRunTexts() const;                            // With them.

    // True once after the beginning of the wake word was heard. Ask once for each chunk: when the chunk time-out has
    // passed, it may be heard anew.
    bool IsPreWakeupSucc();
    void ResetPreWakeupParam() { mPreWakeupChunks.reset(); }

    bool IsLowThresReportSucc() const { return mLowThresMatchedNum > 0; }
    void ResetLowThresReportParam() { mLowThresMatchedNum = 0; }

    // Whether the last step is worth a cloud report, and for which word.
    void NeedReport(bool& needed, std::string& word) const;

    // Any thread may call these. The threshold is at its high value from the next step.
    void UpdateHighConfThres() { RequestRaise(mRaiseWordThres); }
    void UpdateMultimodalHighConfThres() { RequestRaise(mRaiseMultimodalThres); }

private:
    using Pronunciation = WordPhoneIndexer::Pronunciation;

    enum class Pass { kMain, kLowThres, kReport };

    struct WordScore {
        int32_t wordId;
        float score;  // 0 for a word that failed.
    };

    // Counts the steps from a near miss to the lowering of a threshold.
    class Countdown {
    public:
        void Arm() { mStepsLeft = kSteps; }
        void Cancel() { mStepsLeft = 0; }
        bool Advance() { return mStepsLeft > 0 && --mStepsLeft == 0; }  // True as it runs out.

    private:
        static constexpr int kSteps = 4;
        int mStepsLeft = 0;
    };

    // The passes of a step.
    bool GetScoreJudge();
    bool CheckParamValid(const std::vector<int32_t>& wordIds) const;
    void GetAllTargetWords(const std::vector<int32_t>& wordIds);
    bool ReadPath(const kaldi::Lattice* bestPath);
    void UpdatePhonemeAndFrameNum(const PhonemeScore& run);
    int CalcMatchedWordsNum(Pass pass, std::vector<MatchedWord>& results);
    void CalcLowThresMatchedWords(const ScoreMatcherInfo& info, std::vector<MatchedWord>& results);
    void PreWakeupProc();
    void JudgeWithReportParams(bool isFinal);

    // The moving thresholds.
    void RequestRaise(std::atomic<bool>& request);
    void RaiseRequestedThres();
    void UpdateLowThres();
    void MatchedWordsNumPostProcess(Pass pass, int matchedNum, float topScore);

    // The score of a word.
    bool GetMatchedWord(MatchExtraInfo switches);
    void GetWordPhoneList(int32_t wordId);
    float GetScoreWithPhoneList(const Word& word);
    float MatchWordPhonemes(const PhoneSpan& span, Pronunciation phones, const Word& word);
    bool SearchPhonemes(const PhoneSpan& span, Pronunciation phones, int& start) const;
    bool MatchPhoneme(const PhonemeScore& run, bool isConsonant, const Word& word) const;

    const std::shared_ptr<KaldiDecoderResource> mResource;
    const std::shared_ptr<LocalAsrEngineParams> mEngineParams;
    std::shared_ptr<ScoreJudge> mScoreJudge;
    int32_t mSilenceBound = 0;  // The last phone id that is no speech.

    // What the passes of a step share. The lists keep their storage from step to step.
    std::vector<Word> mTargets;
    PhoneRuns mRuns;
    std::vector<PhoneSpan> mSpans;
    std::vector<Pronunciation> mPronunciations;
    std::vector<WordScore> mWordScores;
    std::vector<int32_t> mPhoneList;
    WordBoundary mBoundary;
    int mUnconfNum = 0;  // In the last word that reached a score.

    float mTopScore = 0.0f;
    int mLowThresMatchedNum = 0;
    std::optional<uint32_t> mPreWakeupChunks;  // Since the beginning of the wake word was heard.
    bool mNeedReport = false;
    std::string mReportWord;

    Countdown mWordCountdown;
    Countdown mMultimodalCountdown;
    std::atomic<bool> mRaiseWordThres = false;
    std::atomic<bool> mRaiseMultimodalThres = false;
};

}  // namespace DodazOreduz::Speech::Asr
