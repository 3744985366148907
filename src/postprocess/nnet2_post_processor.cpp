#include "postprocess/nnet2_post_processor.h"

#include <algorithm>
#include <utility>

#include "config/local_asr_engine_params.h"
#include "resource/kaldi_decoder_resource.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "Nnet2PostProcessor";

constexpr int32_t kLastSilenceLabel = 20;

bool HaveSamePhones(const PhoneRuns& a, const PhoneRuns& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PhonemeScore& x, const PhonemeScore& y) { return x.phone == y.phone; });
}

template <typename... Lists>
void FreeStorage(Lists&... lists) {
    (Lists().swap(lists), ...);
}

}  // namespace

bool Nnet2PostProcessor::InitProcessor(std::shared_ptr<KaldiDecoderResource> resource,
                                       std::shared_ptr<LocalAsrEngineParams> params) {
    if (!resource || !params) {
        ASR_LOGE("resource in is null");
        return false;
    }
    InitParams();
    mResource = std::move(resource);
    mEngineParams = std::move(params);
    mScoreMatcher = MakeSharedNoThrow<KaldiScoreMatcher>(mResource, mEngineParams);
    if (!mScoreMatcher) {
        ASR_LOGE("mScoreMatcher malloc error");
        return false;
    }
    return true;
}

void Nnet2PostProcessor::InitParams() {
    mResource.reset();
    mEngineParams.reset();
    mScoreMatcher.reset();
    mMatchedWords.clear();
    mLastPhones.clear();
    mUnconfNum = 0;
    mRepeatCount = 0;
    mStepsSinceReset = 0;
    mUnchangedMs = 0;
    mNewWordsMissing = false;
}

void Nnet2PostProcessor::ReleaseProcessor() {
    PostProcessor::ReleaseProcessor();
    mScoreMatcher.reset();
    FreeStorage(mInputLabels, mWordIds, mWords, mMatchedWords, mPhones, mLastPhones);
}

void Nnet2PostProcessor::PostProcess(const PostProcessInfo& info, std::string& out) {
    out.clear();
    ReadWords(info);
    mNewWordsMissing = CheckNewWordsRaisedByScore(info.bestPath);
    if (info.isResult) {
        GenerateResult(out);
    } else {
        MiddleProcess(info, out);
    }
}

void Nnet2PostProcessor::ReadWords(const PostProcessInfo& info) {
    GetDecSentence(info.bestPath);
    Id2Words();
    CheckDetectedWords();
}

void Nnet2PostProcessor::Id2Words() {
    for (unsigned long i = 0; i < mWordIds.size(); ++i) {
        mWords.push_back(mResource->FindWord(mWordIds[i], false));
        ASR_LOGI("[%{public}lu : %{public}s]", i, mWords.back().c_str());
    }
}

// True when the path has held the same phones for too long.
bool Nnet2PostProcessor::CheckNewWordsRaisedByScore(const kaldi::Lattice* bestPath) {
    GetPhonemeScore(bestPath, mResource->mTransModel, /*withGraphCost=*/false, mPhones);
    if (!HaveSamePhones(mPhones, mLastPhones)) {
        mLastPhones.swap(mPhones);
        mUnchangedMs = 0;
        return false;
    }
    mUnchangedMs += mEngineParams->chunk_length_ms_;
    const int limit = mWordsDetected ? mEngineParams->new_words_wait_time_ms_ : mEngineParams->vad_front_wait_time_ms_;
    if (mUnchangedMs < limit) {
        return false;
    }
    ASR_LOGI("new words not raised more than %{public}d ms", limit);
    return true;
}

void Nnet2PostProcessor::MiddleProcess(const PostProcessInfo& info, std::string& out) {
    MatchWords(info, /*lowThresReport=*/false);
    for (const MatchedWord& word : mMatchedWords) {
        out += word.text;
    }
}

int Nnet2PostProcessor::MatchWords(const PostProcessInfo& info, bool lowThresReport) {
    const int matchedNum =
        mScoreMatcher->MatchTargetWords({info, mWordIds, info.isFinal, lowThresReport}, mMatchedWords, mUnconfNum);
    CalRepeatChunkNum(matchedNum);
    return matchedNum;
}

void Nnet2PostProcessor::CalRepeatChunkNum(int matchedNum) {
    if (matchedNum == 0) {
        mRepeatCount = 0;
        mLastResult.clear();
    } else if (mMatchedWords.back().text == mLastResult) {
        ++mRepeatCount;
    } else {
        mLastResult = mMatchedWords.back().text;
        mRepeatCount = 1;
    }
}

bool Nnet2PostProcessor::HasRepeatedEnough() const {
    // Unsigned, so that a negative limit is never reached.
    return mRepeatCount >= static_cast<uint32_t>(mEngineParams->judge_params_.repeat_chunk_num_thres_);
}

bool Nnet2PostProcessor::CheckQuit() {
    const bool stopRepeat = HasRepeatedEnough();
    if (!stopRepeat && !mNewWordsMissing) {
        return false;
    }
    ASR_LOGI("check Quit: NoWordsRaised is %{public}d, stopRepeat is %{public}d", mNewWordsMissing, stopRepeat);
    return true;
}

size_t Nnet2PostProcessor::CountTrailingSilence(int32_t lastSilenceLabel) const {
    const auto isSpeech = [lastSilenceLabel](int32_t label) { return label > lastSilenceLabel; };
    return std::find_if(mInputLabels.rbegin(), mInputLabels.rend(), isSpeech) - mInputLabels.rbegin();
}

bool Nnet2PostProcessor::CheckReset() {
    const bool reset =
        mStepsSinceReset >= kResetSteps && CountTrailingSilence(kLastSilenceLabel) >= kResetSilenceFrames;
    mStepsSinceReset = reset ? 1 : mStepsSinceReset + 1;
    return reset;
}

}  // namespace DodazOreduz::Speech::Asr
