/*
 * Chooses the thresholds by which a word is judged, following the switches in mMatchInfo. These
 * must therefore be set for the current pass before any of the methods is asked. A row for the
 * word goes before the value of the whole set, and in a report pass the cloud row can replace
 * either.
 */
#include "postprocess/mxc_score_judge.h"

#include <algorithm>
#include <vector>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "ScoreJudge";

constexpr int32_t kWakeWordOnsetPhone = 469;  // The "x" of "xiao".
constexpr int kMaxUnstretchedFrames = 10;
constexpr float kNoCloudThres = 1000000.0f;  // Marks a cloud row without a word threshold of its own.

// Null only if there are no rows.
template <typename Row>
const Row* RowOrLast(const std::vector<Row>& rows, uint32_t wordId) {
    // Ids past the end share the last row: with 3 rows, ids 2, 3 and 7 all get row 2.
    return rows.empty() ? nullptr : &rows[std::min<size_t>(wordId, rows.size() - 1)];
}

}  // namespace

int MXCScoreJudge::GetUnconfNumThres(const Word& word) const {
    if (!word.isTarget) {
        return mMainSet.aux_words_unconf_phone_num_thres_;
    }
    HotWordThres own;
    // Without hot word rows the value of the set applies, even in a report pass that has cloud
    // rows.
    if (!GetUserDefinedThres(own, word)) {
        return ActiveSet().tgt_words_unconf_phone_num_thres_;
    }
    const TDNNCloudThres* cloud = RowOrLast(mReportSet.cloud_thres_, word.id);
    return mMatchInfo.report && cloud != nullptr ? cloud->unconfPhoneNum : static_cast<int>(own.unconfPhoneNum);
}

float MXCScoreJudge::GetConfThres(uint32_t wordId, uint32_t /*unconfNum*/) const {
    float thres = mMatchInfo.multimodal && !mMatchInfo.isFinal ? mMultimodalThres : CommonConfThres();
    // Must come last, since it overwrites the threshold chosen above when a cloud row has its own.
    GetReportConfThres(wordId, thres);
    ASR_LOGI("GetConfThres wordConfThres: %{public}f", thres);
    return thres;
}

void MXCScoreJudge::GetReportConfThres(uint32_t wordId, float& thres) const {
    const TDNNCloudThres* cloud = RowOrLast(mReportSet.cloud_thres_, wordId);
    // The comparison is exact, so a row is skipped only if it holds precisely the marker value.
    if (mMatchInfo.report && cloud != nullptr && cloud->word != kNoCloudThres) {
        thres = cloud->word;
    }
}

float MXCScoreJudge::GetMidConfThres() const {
    return mMatchInfo.multimodal ? mMainSet.multimodal_thres_1_ : mMainSet.dynamic_thres_1_;
}

bool MXCScoreJudge::HandleSpecialPhonemes(int frames, int32_t phone) const {
    // The limit itself still passes: 10 frames give false, 11 give true.
    return phone == kWakeWordOnsetPhone && frames > kMaxUnstretchedFrames;
}

bool MXCScoreJudge::GetUserDefinedThres(HotWordThres& thres, const Word& word) const {
    const auto& rows = mMatchInfo.multimodal ? mMainSet.multimodal_hotword_thres_ : mMainSet.hotword_thres_;
    const HotWordThres* row = RowOrLast(rows, word.id);
    if (row == nullptr) {
        return false;
    }
    thres = *row;
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
