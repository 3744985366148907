/*
 * Turns each decoding step of a composite member into a JSON result and decides when its search
 * restarts. PostProcess reads the step's words, then either writes a final result through the base
 * class or lets MiddleProcess run the score matcher and describe a hit or a miss. MiddleProcess
 * takes the matcher's answers only after MatchWords, since they describe the path just judged.
 * mWoken ties the chunks to the restart: a main match sets it, the report repeats it, and
 * CheckReset clears it.
 */
#include "postprocess/kws_composite_post_processor.h"

#include <json/value.h>

#include <utility>

#include "config/local_asr_engine_params.h"
#include "frontend/silence_buf.h"
#include "postprocess/mxc_score_judge.h"
#include "postprocess/recent_window.h"
#include "resource/kaldi_decoder_resource.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "KwsCompositePostProcessor";

constexpr int32_t kLastSilenceLabel = 360;

void WritePosition(const WordInWindow& word, Json::Value& result) {
    result[ResultKey::kWordStartFrame] = word.startFrame;
    result[ResultKey::kWordEndFrame] = word.endFrame;
    result[ResultKey::kWordEndToEndFrame] = word.FramesAfter();
}

}  // namespace

// Unlike the base class version, this one does not store info.baseFrame, so the offset that
// GenerateKwsResult adds stays 0 here.
void KwsCompositePostProcessor::PostProcess(const PostProcessInfo& info, std::string& out) {
    out.clear();
    ReadWords(info);
    if (info.isResult) {
        // The last chunk took the top score, so this result has score 0 and cannot wake a second time.
        GenerateKwsResult(info.chunkCount, out, info.decoderId, /*channel=*/0);
    } else {
        MiddleProcess(info, out);
    }
}

void KwsCompositePostProcessor::MiddleProcess(const PostProcessInfo& info, std::string& out) {
    const bool matched = MatchWords(info, info.lowThresReport) > 0;
    // Read before the reset below, which would wipe the count. The list must hold a word because
    // GenerateWakeupResult takes its last element.
    const bool matchedLow = mScoreMatcher->IsLowThresReportSucc() && !mMatchedWords.empty();
    mScoreMatcher->ResetLowThresReportParam();
    // A low-threshold report does not count as a wake-up, so it never forces a restart of the
    // search.
    mWoken = mWoken || matched;
    WordsInfo words;
    mScoreMatcher->GetWordsInfo(words);

    Json::Value result;
    if (matched || matchedLow) {
        // If both hold, the main match wins.
        result[ResultKey::kResultType] = matched ? ResultType::kWakeup : ResultType::kLowThresReport;
        GenerateWakeupResult(info, words, result);
    } else {
        GenerateMissResult(info, words, result);
    }
    result[ResultKey::kChannel] = info.channel;
    result[ResultKey::kDecoderId] = info.decoderId;
    result[ResultKey::kDecoderTrunkCntDecoded] = static_cast<uint32_t>(info.chunkCount);
    ProcessReportInfo(words, result);
    out = result.toStyledString();
}

void KwsCompositePostProcessor::GenerateWakeupResult(const PostProcessInfo& info, const WordsInfo& words,
                                                     Json::Value& result) const {
    // Without audio there is no window, and the frames stay those of the path.
    const auto endFrame = static_cast<uint32_t>(words.boundary.endFrame);
    WordInWindow position{static_cast<uint32_t>(words.boundary.startFrame), endFrame, endFrame};
    float energy = 0.0f;
    if (info.reportAudio != nullptr && !info.reportAudio->Empty()) {
        position = CalcBoundary(info, words.boundary);
        energy = MeasureEnergy(*info.reportAudio, position);
    }
    ASR_LOGI("noise energy is %{public}lf", energy);

    const MatchedWord& word = mMatchedWords.back();
    result[ResultKey::kPinyin] = word.text;
    // A word that the map lacks gets no kWord member at all; its pinyin is still written.
    if (const auto shown = mResource->mAddrMap.find(word.text); shown != mResource->mAddrMap.end()) {
        result[ResultKey::kWord] = shown->second;
    }
    result[ResultKey::kScore] = word.score;
    result[ResultKey::kEnergy] = energy;
    result[ResultKey::kTrunkCntDecoded] = static_cast<uint32_t>(info.chunkCount);
    result[ResultKey::kTriggerType] = kMultiChannelTriggerType;
    WritePosition(position, result);
}

void KwsCompositePostProcessor::GenerateMissResult(const PostProcessInfo& info, const WordsInfo& words,
                                                   Json::Value& result) {
    if (!mWords.empty()) {
        result[ResultKey::kWord] = mWords.back();
    }
    // The matcher answers true only once for each onset heard, so the answer must be used here and
    // not asked for again. A pre-wake-up carries no frames; only an unconfident result does.
    if (mScoreMatcher->IsPreWakeupSucc()) {
        result[ResultKey::kResultType] = ResultType::kPreWakeup;
    } else {
        result[ResultKey::kResultType] = ResultType::kUnconfident;
        WritePosition(CalcBoundary(info, words.boundary), result);
    }
}

void KwsCompositePostProcessor::ProcessReportInfo(const WordsInfo& words, Json::Value& result) const {
    if (!IsCloudReportConfigured(mEngineParams->report_judge_params_)) {
        return;
    }
    WriteReportDecision(result);
    result[ResultKey::kReportWithWakeup] = mWoken;
    result[ResultKey::kReportType] = ModelKind::kTdnn;
    // A hit already holds the score of its matched word, which must not be overwritten. A miss
    // gets the best score that any word reached since the matcher was last read.
    if (!result.isMember(ResultKey::kScore)) {
        result[ResultKey::kScore] = words.score;
    }
}

bool KwsCompositePostProcessor::CheckReset() {
    // After a wake-up the labels do not matter. Clearing the flag in the same step makes the next
    // call go by silence again.
    if (std::exchange(mWoken, false)) {
        mScoreMatcher->ResetPreWakeupParam();
        return true;
    }
    const size_t silence = CountTrailingSilence(kLastSilenceLabel);
    // Tells a pause after speech from labels that are all silence. With 80 labels of which the
    // last 30 are silent, 30 < 80 holds and enough silence resets at once. If all 80 are silent,
    // the reset also waits until kResetSteps calls have gone by, so a quiet room does not restart
    // the search at every step.
    const bool followsSpeech = silence < mInputLabels.size();
    const bool reset = silence >= kResetSilenceFrames && (followsSpeech || mStepsSinceReset >= kResetSteps);
    mStepsSinceReset = reset ? 0 : mStepsSinceReset + 1;
    return reset;
}

void KwsCompositePostProcessor::UpdateMultimodalConfThres() {
    if (mScoreMatcher) {
        mScoreMatcher->UpdateMultimodalHighConfThres();
    }
}

}  // namespace DodazOreduz::Speech::Asr
