/*
 * Decides whether the decoder's best path holds a target word by comparing average phone scores
 * with thresholds. MatchTargetWords drives a step: it moves the thresholds, picks the targets, has
 * ReadPath cut the path into runs and spans, and then makes its passes over them. In a pass
 * GetMatchedWord fills mWordScores, and CalcMatchedWordsNum must read them before the next pass
 * replaces them. The outcome stays in members that the post-processors query after the step.
 * Requests for higher thresholds only set flags, which the next valid step takes up.
 */
#include "postprocess/kaldi_score_matcher.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "config/local_asr_engine_params.h"
#include "dodaz_asr/scene.h"
#include "postprocess/mxc_score_judge.h"
#include "postprocess/phone_score_judge.h"
#include "resource/kaldi_decoder_resource.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "KaldiScoreMatcher";

// Phones with ids up to and including the bound are kept out of the phone list and the word
// boundary.
constexpr int32_t kEnglishSilenceBound = 10;
constexpr int32_t kChineseSilenceBound = 20;

// What a drawn-out special phone counts for.
constexpr int kSpecialPhoneFrames = 10;

// "xiao3 ta": the beginning of the default wake word.
constexpr int16_t kPreWakeupPhones[] = {469, 275, 131, 475, 279};

// Scene 408 is decoded by the multi-channel composite as well, but judged like a single channel.
bool IsMxcJudgedScene(int scene) {
    return scene == kSceneWakeupComposite || scene == kSceneWakeupCompositeE2E;
}

// A binary search, so the resource's lists of target words and consonants must be sorted.
bool Contains(const std::vector<int>& ascending, int value) {
    return std::binary_search(ascending.begin(), ascending.end(), value);
}

// The smaller of a fixed limit and one that grows with the word. With a fixed limit of 3 and one
// miss per 4 phones, a word of 8 phones may have 2. The lower bound of 1 prevents a division by
// zero.
uint32_t MaxUnconfNum(const ScoreJudge& judge, const Word& word, uint32_t phoneNum) {
    const uint32_t phonesPerMiss = std::max<uint32_t>(judge.GetUnconfNumThresRelative(word), 1);
    return std::min<uint32_t>(judge.GetUnconfNumThres(word), phoneNum / phonesPerMiss);
}

}  // namespace

KaldiScoreMatcher::KaldiScoreMatcher(std::shared_ptr<KaldiDecoderResource> resource,
                                     std::shared_ptr<LocalAsrEngineParams> params)
    : mResource(std::move(resource)), mEngineParams(std::move(params)) {
    // GetScoreJudge reads both pointers, so they are tested first. If anything is missing here,
    // later calls are turned away by CheckParamValid.
    if (!mResource || !mEngineParams || !GetScoreJudge()) {
        return;
    }
    mSilenceBound = mEngineParams->language_type_ == kLanguageEnglish ? kEnglishSilenceBound : kChineseSilenceBound;
    mScoreJudge->UpdateHighConfThres();
    mScoreJudge->UpdateMultimodalHighConfThres();
}

bool KaldiScoreMatcher::GetScoreJudge() {
    const ScoreJudgeParams& mainSet = mEngineParams->judge_params_;
    const ScoreJudgeParams& reportSet = mEngineParams->report_judge_params_;
    if (IsMxcJudgedScene(mResource->mScene)) {
        mScoreJudge = MakeSharedNoThrow<MXCScoreJudge>(mainSet, reportSet);
    } else {
        mScoreJudge = MakeSharedNoThrow<PhoneScoreJudge>(mainSet, reportSet);
    }
    return mScoreJudge != nullptr;
}

// ---- The passes of a step ----

int KaldiScoreMatcher::MatchTargetWords(const ScoreMatcherInfo& info, std::vector<MatchedWord>& results,
                                        int& unconfNum) {
    // Cleared before any check, so that a refused step does not repeat the report of the step
    // before.
    mNeedReport = false;
    mReportWord.clear();
    if (!CheckParamValid(info.wordIds)) {
        return 0;
    }
    // Raising comes before the countdowns, so a countdown that runs out in this very step still
    // lowers the threshold.
    RaiseRequestedThres();
    UpdateLowThres();

    results.clear();
    GetAllTargetWords(info.wordIds);
    if (mTargets.empty() || !ReadPath(info.step.bestPath)) {
        return 0;
    }

    int matchedNum = 0;
    const bool anyScored = GetMatchedWord({info.isFinal, /*multimodal=*/false, /*report=*/false});
    // CalcMatchedWordsNum takes the first word score without a test, so it may only follow a pass
    // that scored something.
    if (anyScored) {
        unconfNum = mUnconfNum;
        matchedNum = CalcMatchedWordsNum(Pass::kMain, results);
        ASR_LOGI("MatchTargetWords:catchedWordsNum:%{public}d", matchedNum);
    }
    if (matchedNum > 0) {
        mReportWord = results.back().text;
        mNeedReport = mResource->mScene != kSceneWakeupCompositeE2E;  // There, only the report pass may ask.
    } else {
        // Tried only if the main pass matched nothing. Its words join `results`, but their number
        // goes to mLowThresMatchedNum and not into the return value.
        CalcLowThresMatchedWords(info, results);
    }
    // This looks at the main pass alone, even if the low-threshold pass has scored since.
    if (!anyScored) {
        PreWakeupProc();
    }
    // Has to come last, because it may overrule the report that the main pass asked for.
    JudgeWithReportParams(info.isFinal);
    return matchedNum;
}

bool KaldiScoreMatcher::CheckParamValid(const std::vector<int32_t>& wordIds) const {
    if (!mResource || !mEngineParams) {
        ASR_LOGE("invalid resource params");
        return false;
    }
    return mScoreJudge && !wordIds.empty();
}

void KaldiScoreMatcher::GetAllTargetWords(const std::vector<int32_t>& wordIds) {
    mTargets.clear();
    for (const int32_t id : wordIds) {
        // Taken in 64 bits so that the subtraction cannot overflow. With a start of 1000 and a
        // size of 50, only ids 1000 to 1049 go on to the search.
        const int64_t offset = int64_t{id} - mResource->mVocabStartId;
        if (offset >= 0 && offset < mResource->mVocabSize && Contains(mResource->mTgtWordIds, id)) {
            mTargets.push_back({id, /*isTarget=*/true});
        }
    }
}

// False if the path has nothing to match against. A single run counts as nothing.
bool KaldiScoreMatcher::ReadPath(const kaldi::Lattice* bestPath) {
    const bool withGraphCost = mEngineParams->judge_params_.graph_cost_enable_;
    const int lastRun = GetPhonemeScore(bestPath, mResource->mTransModel, withGraphCost, mRuns);
    // Reset for every path, as the runs extend the boundary and the scoring moves its start.
    mBoundary = {};
    mPhoneList.clear();
    for (const PhonemeScore& run : mRuns) {
        UpdatePhonemeAndFrameNum(run);
    }
    if (lastRun == 0) {
        return false;
    }
    // The spans hold indices into mRuns, so the runs must stay as they are until all passes are
    // done.
    mSpans = SplitSpansByLongSilence(mRuns, mResource->mSilIds, mScoreJudge->GetLongSilBtwWords());
    return !mSpans.empty();
}

// A run of speech joins the phone list and extends the word boundary.
void KaldiScoreMatcher::UpdatePhonemeAndFrameNum(const PhonemeScore& run) {
    if (run.phone <= mSilenceBound || run.cutShort) {
        return;
    }
    // The first run of speech on the path sets the start, and each later one moves the end, so the
    // boundary covers all speech and not just the matched word.
    if (mPhoneList.empty()) {
        mBoundary.startFrame = run.start;
    }
    mBoundary.endFrame = run.end;
    mPhoneList.push_back(run.phone);
}

// Appends the words whose scores from the last GetMatchedWord exceed the word threshold.
int KaldiScoreMatcher::CalcMatchedWordsNum(Pass pass, std::vector<MatchedWord>& results) {
    // One threshold serves all the words of a step.
    const float thres = mScoreJudge->GetConfThres(mWordScores.front().wordId, mUnconfNum);
    ASR_LOGI("Calc Matched Words:unconf num:%{public}d, conf thres:%{public}f", mUnconfNum, thres);

    int matchedNum = 0;
    float topScore = 0.0f;
    for (const auto& [wordId, score] : mWordScores) {
        // Words below the threshold count too, since the highest score decides whether a near miss
        // starts a countdown.
        topScore = std::max(topScore, score);
        if (score > thres) {
            // A word for which the resource has no text is not counted as a match.
            if (std::string text = mResource->FindWord(wordId, false); !text.empty()) {
                results.push_back({std::move(text), score});
                ++matchedNum;
            }
        }
    }
    // Called with no match as well, because that is when a countdown may be armed.
    MatchedWordsNumPostProcess(pass, matchedNum, topScore);
    ASR_LOGI("matched tgt words num %{public}d", matchedNum);
    return matchedNum;
}

void KaldiScoreMatcher::CalcLowThresMatchedWords(const ScoreMatcherInfo& info, std::vector<MatchedWord>& results) {
    if (!info.lowThresReport) {
        return;
    }
    ASR_LOGI("calc low thres matched word");
    const bool anyScored = GetMatchedWord({info.isFinal, /*multimodal=*/true, /*report=*/false});
    mLowThresMatchedNum = anyScored ? CalcMatchedWordsNum(Pass::kLowThres, results) : 0;
}

void KaldiScoreMatcher::PreWakeupProc() {
    // Once the beginning of the wake word has been found, it is not searched for again until the
    // count is reset.
    if (!IsMxcJudgedScene(mResource->mScene) || mPreWakeupChunks) {
        return;
    }
    // The judge still has the switches of the last pass, so they are put back to their defaults.
    mScoreJudge->SetMatchInfo({});
    const Pronunciation phones(kPreWakeupPhones, std::size(kPreWakeupPhones));
    for (auto span = mSpans.rbegin(); span != mSpans.rend(); ++span) {
        if (MatchWordPhonemes(*span, phones, Word{}) > mScoreJudge->GetPreWakeupConfThres()) {
            // Starting at 0 makes the next call of IsPreWakeupSucc count to 1 and return true.
            mPreWakeupChunks = 0;
            return;
        }
    }
}

void KaldiScoreMatcher::JudgeWithReportParams(bool isFinal) {
    ASR_LOGI("JudgeWithReportParams, enter");
    // If the report pass scores nothing, the report of the main pass stands.
    if (!mScoreJudge->IsReportParamsConf() || !GetMatchedWord({isFinal, /*multimodal=*/false, /*report=*/true})) {
        return;
    }
    std::vector<MatchedWord> reported;
    // Once something has scored, this pass alone decides: it can withdraw the main pass's report
    // as well as make one.
    mNeedReport = CalcMatchedWordsNum(Pass::kReport, reported) > 0;
    if (mNeedReport) {
        mReportWord = std::move(reported.back().text);
    }
}

// ---- The moving thresholds ----

void KaldiScoreMatcher::RequestRaise(std::atomic<bool>& request) {
    if (!mScoreJudge) {
        ASR_LOGE("mEngineParams is null");
        return;
    }
    // Only the flag is set here. The judge itself is changed at the start of a step, so the caller
    // does not alter thresholds in the middle of a pass.
    request = true;
}

void KaldiScoreMatcher::RaiseRequestedThres() {
    // Both flags are taken before either is tested; joined in one condition, the second could be
    // left standing. The exchange reads and clears at once, so a request that arrives later is
    // kept for the next step.
    const bool word = mRaiseWordThres.exchange(false);
    const bool multimodal = mRaiseMultimodalThres.exchange(false);
    if (!word && !multimodal) {
        return;
    }
    // The host publishes a new high value and then asks; both may have happened since the decoder last refreshed.
    mEngineParams->Refresh();
    if (word) {
        mScoreJudge->UpdateHighConfThres();
    }
    if (multimodal) {
        mScoreJudge->UpdateMultimodalHighConfThres();
    }
}

void KaldiScoreMatcher::UpdateLowThres() {
    if (mWordCountdown.Advance()) {
        mScoreJudge->AdjustToLowThres();
    }
    if (mMultimodalCountdown.Advance()) {
        mScoreJudge->AdjustMultimodalToLowThres();
    }
}

void KaldiScoreMatcher::MatchedWordsNumPostProcess(Pass pass, int matchedNum, float topScore) {
    // Collected over passes and steps until GetWordsInfo takes it.
    mTopScore = std::max(mTopScore, topScore);
    // The report pass adds its score but leaves the countdowns and thresholds alone.
    if (pass == Pass::kReport) {
        return;
    }
    const bool multimodal = pass == Pass::kLowThres;
    Countdown& countdown = multimodal ? mMultimodalCountdown : mWordCountdown;
    if (matchedNum > 0) {
        // A match makes the pending lowering needless. In the scenes judged by MXCScoreJudge the
        // threshold is lowered at once instead.
        countdown.Cancel();
        if (IsMxcJudgedScene(mResource->mScene)) {
            multimodal ? mScoreJudge->AdjustMultimodalToLowThres() : mScoreJudge->AdjustToLowThres();
            ResetPreWakeupParam();
        }
    } else if (topScore > mScoreJudge->GetMidConfThres()) {
        // A near miss, above the middle threshold but without a match, starts the countdown after
        // which UpdateLowThres lowers the threshold.
        countdown.Arm();
        ResetPreWakeupParam();
    }
}

// ---- The score of a word ----

// Scores every target under the given switches. True if any scored above 0.
bool KaldiScoreMatcher::GetMatchedWord(MatchExtraInfo switches) {
    mScoreJudge->SetMatchInfo(switches);
    mWordScores.clear();
    bool anyScored = false;
    for (const Word& target : mTargets) {
        GetWordPhoneList(target.id);
        if (mPronunciations.empty()) {
            ASR_LOGI("no tgt word phoneme found for wid is %{public}d", target.id);
        }
        // A target without pronunciations scores 0 but is still listed, so there is one score per
        // target.
        const float score = GetScoreWithPhoneList(target);
        mWordScores.push_back({target.id, score});
        anyScored = anyScored || score > 0.0f;
    }
    return anyScored;
}

void KaldiScoreMatcher::GetWordPhoneList(int32_t wordId) {
    // Cleared even if there is no mWord2Phone, or the phones of the previous target would be
    // scored for this one.
    mPronunciations.clear();
    if (mResource->mWord2Phone) {
        mResource->mWord2Phone->Word2Phones(wordId, mPronunciations);
    }
}

// The latest span wins, and in it the first pronunciation, even if another would score better.
float KaldiScoreMatcher::GetScoreWithPhoneList(const Word& word) {
    for (auto span = mSpans.rbegin(); span != mSpans.rend(); ++span) {
        for (const Pronunciation& phones : mPronunciations) {
            if (const float score = MatchWordPhonemes(*span, phones, word); score > 0.0f) {
                return score;
            }
        }
    }
    return 0.0f;
}

// Gives the average score per frame over the phones of the word, or 0 for no match. Phones with
// scores 30 and 10 over 10 frames each give 40 / 20 = 2.
float KaldiScoreMatcher::MatchWordPhonemes(const PhoneSpan& span, Pronunciation phones, const Word& word) {
    int start = 0;
    if (!SearchPhonemes(span, phones, start)) {
        return 0.0f;
    }
    const int phoneNum = phones.second;
    const uint32_t minFrames = mScoreJudge->GetShortPhoneFrameNum();
    const uint32_t maxUnconfNum = MaxUnconfNum(*mScoreJudge, word, phoneNum);

    float sum = 0.0f;
    int totalFrames = 0;
    uint32_t unconfNum = 0;
    for (int i = start; i < start + phoneNum; ++i) {
        const PhonemeScore& run = mRuns[span[i]];
        // A phone that is too short ends the match at once, while an unconfident one is only
        // counted until the limit is passed.
        if (static_cast<uint32_t>(run.frames) < minFrames) {
            ASR_LOGI("short phone mismatch(%{public}d/%{public}u)", run.frames, minFrames);
            return 0.0f;
        }
        const bool isConsonant = Contains(mResource->mConsonantIds, run.phone);
        if (mScoreJudge->IsPhoneFrameInValid(isConsonant, run.frames, run.phone)) {
            return 0.0f;
        }
        if (!MatchPhoneme(run, isConsonant, word)) {
            ASR_LOGI("unconfident phoneme(%{public}d) mismatch", run.phone);
            // With a limit of 2, the third unconfident phone rejects the word.
            if (++unconfNum > maxUnconfNum) {
                return 0.0f;
            }
        }
        sum += run.score;
        totalFrames += run.frames;

        // The word is taken to begin with the last frames of a drawn-out phone. Every pass moves the start again.
        if (mScoreJudge->HandleSpecialPhonemes(run.frames, run.phone)) {
            // Scales the sum down to ten frames. If the first phone has 40 frames and a score of
            // 80, this gives 80 * 10 / 40 = 20 over 10 frames, so its average stays 2.
            sum = sum * kSpecialPhoneFrames / static_cast<float>(run.frames);
            totalFrames = kSpecialPhoneFrames;
            // With a start of 100 and 40 frames the new start is 130. The minimum keeps it from
            // passing the end.
            mBoundary.startFrame =
                std::min(mBoundary.startFrame + run.frames - kSpecialPhoneFrames, mBoundary.endFrame);
        }
    }
    if (totalFrames == 0) {
        ASR_LOGE("totalFrame is zero");
        return 0.0f;
    }
    // Written only for a match, so a later attempt that fails does not disturb the count.
    mUnconfNum = static_cast<int>(unconfNum);
    return sum / static_cast<float>(totalFrames);
}

// Finds the last place where the span holds exactly these phones.
bool KaldiScoreMatcher::SearchPhonemes(const PhoneSpan& span, Pronunciation phones, int& start) const {
    const auto [first, phoneNum] = phones;
    // The last place where the phones could fit. For 7 runs and 5 phones this is 2, and the loop
    // then tries 1 and 0; -1 means not found.
    start = static_cast<int>(span.size()) - phoneNum;
    if (start < 0) {
        ASR_LOGI("short span mismatch");
        return false;
    }
    const auto isSame = [this](int16_t phone, int run) { return mRuns[run].phone == phone; };
    while (start >= 0 && !std::equal(first, first + phoneNum, span.begin() + start, isSame)) {
        --start;
    }
    return start >= 0;
}

bool KaldiScoreMatcher::MatchPhoneme(const PhonemeScore& run, bool isConsonant, const Word& word) const {
    // An average equal to the threshold passes here, whereas a word has to exceed its own.
    return run.Average() >= mScoreJudge->GetPhoneThres(run.phone, isConsonant, word);
}

// ---- What the post-processors ask after a step ----

void KaldiScoreMatcher::GetWordsInfo(WordsInfo& info) {
    info.boundary = mBoundary;
    // Reading the score also resets it, so each call gives the highest since the call before.
    info.score = std::exchange(mTopScore, 0.0f);
}

std::vector<std::string> KaldiScoreMatcher::GetRunTexts() const {
    std::vector<std::string> texts;
    for (const PhonemeScore& run : mRuns) {
        // Runs that were cut short are left out, as in the phone list, but silences are kept.
        if (!run.cutShort) {
            texts.push_back(PrintIlablePhoneInfo(run));
        }
    }
    return texts;
}

bool KaldiScoreMatcher::IsPreWakeupSucc() {
    if (!mPreWakeupChunks) {
        return false;
    }
    // Each call counts as one chunk. The first after a find returns true and later ones false.
    // With a timeout of 3, the fourth call resets the count, and a new search becomes possible.
    const uint32_t chunks = ++*mPreWakeupChunks;
    if (chunks == 1) {
        return true;
    }
    if (chunks > mScoreJudge->GetChunkNumTimeout()) {
        ResetPreWakeupParam();
    }
    return false;
}

void KaldiScoreMatcher::NeedReport(bool& needed, std::string& word) const {
    needed = mNeedReport;
    word = mReportWord;
}

}  // namespace DodazOreduz::Speech::Asr
