/*
 * Writes the final JSON result of a keyword run and tells when the run may stop early. PostProcess
 * reads the words and the frame offset first, then builds the final result or passes the step on
 * to MiddleProcess. GenerateKwsResult judges nothing itself: it reports the words already matched,
 * with the score, frames and phones that the matcher still holds.
 */
#include "postprocess/kws_post_processor.h"

#include <json/value.h>

#include "resource/kaldi_decoder_resource.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "KwsPostProcessor";

}  // namespace

void KwsPostProcessor::PostProcess(const PostProcessInfo& info, std::string& out) {
    out.clear();
    ReadWords(info);
    // Stored before the branch because GenerateKwsResult adds it to the path's frames but is not
    // handed the info. With a base of 300, a word starting at frame 40 is reported at 340.
    mBaseFrame = info.baseFrame;
    if (info.isResult) {
        GenerateKwsResult(info.chunkCount, out, info.decoderId, info.channel);
    } else {
        MiddleProcess(info, out);
    }
}

void KwsPostProcessor::GenerateKwsResult(uint32_t chunkCount, std::string& out, uint32_t decoderId, int channel) {
    WordsInfo words;
    // Reading also takes the best score out of the matcher, so call this just once for each
    // result.
    mScoreMatcher->GetWordsInfo(words);

    Json::Value result;
    // The reference stays valid while members are added to the result, as jsoncpp keeps them in a
    // map.
    Json::Value& details = result[ResultKey::kWordExtraInfo];
    if (mMatchedWords.empty()) {
        result[ResultKey::kResultType] = chunkCount != 0 ? ResultType::kUnconfident : ResultType::kFailure;
    } else {
        result[ResultKey::kResultType] = ResultType::kWakeup;
        result[ResultKey::kPinyin] = mMatchedWords.back().text;
        result[ResultKey::kWord] = GetWordWithPinyin(mMatchedWords.back().text);
        for (const int32_t phone : mScoreMatcher->GetPhoneList()) {
            details[ResultKey::kWordPhoneList].append(phone);
        }
    }
    for (const std::string& text : mScoreMatcher->GetRunTexts()) {
        details[ResultKey::kWordScoreList].append(text);
    }
    details[ResultKey::kWordStartFrame] = words.boundary.startFrame + mBaseFrame;
    details[ResultKey::kWordEndFrame] = words.boundary.endFrame + mBaseFrame;
    result[ResultKey::kScore] = words.score;
    result[ResultKey::kChannel] = channel;
    result[ResultKey::kDecoderId] = decoderId;
    WriteReportDecision(result);
    out = result.toStyledString();
}

void KwsPostProcessor::WriteReportDecision(Json::Value& result) const {
    bool needed = false;
    std::string word;
    mScoreMatcher->NeedReport(needed, word);
    result[ResultKey::kReportResult] = needed;
    result[ResultKey::kReportWord] = GetWordWithPinyin(word);
}

std::string KwsPostProcessor::GetWordWithPinyin(const std::string& word) const {
    const auto entry = mResource->mAddrMap.find(word);
    // The test for the end comes before the entry is used. An empty word, as when there is nothing
    // to report, gives an empty text.
    return word.empty() || entry == mResource->mAddrMap.end() ? std::string() : entry->second;
}

bool KwsPostProcessor::CheckQuit() {
    if (!HasRepeatedEnough()) {
        return false;
    }
    ASR_LOGI("Early stop, repeat num %{public}u", mRepeatCount);
    return true;
}

void KwsPostProcessor::UpdateConfThres() {
    if (mScoreMatcher) {
        mScoreMatcher->UpdateHighConfThres();
    }
}

}  // namespace DodazOreduz::Speech::Asr
