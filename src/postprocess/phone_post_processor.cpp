#include "postprocess/phone_post_processor.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>

#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EPostProcessor";

constexpr int kRefusalMark = 236;            // Tells this class's refusal from the multi-channel one's in a log.
constexpr double kNoReportThres = 0.000001;  // A report threshold this close to 0 is none.

}  // namespace

void PhonePostProcessor::InitParams() {
    E2EPostProcessor::InitParams();
    mPeakScore = 0.0;
}

void PhonePostProcessor::MiddleProcess(const PostProcessInfo& info) {
    if (!CanDecide(info.nnetOutputs.size(), /*channelNum=*/1)) {
        ASR_LOGE("%{public}s %{public}d, PostProcess info para invalid, %{public}u", __func__, kRefusalMark,
                 static_cast<uint32_t>(info.nnetOutputs.size()));
        mDecision = {};
        return;
    }
    mDecision = GetDecodeResult(info.nnetOutputs.data());
}

void PhonePostProcessor::GenerateKwsResult(std::string& out, uint32_t /*decoderId*/, int32_t channel,
                                           uint32_t chunkCount) {
    const E2EOutJudge* judge = FindOutJudge(mDecision.bestClass);
    if (judge == nullptr) {
        return;
    }
    mPeakScore = std::max(mPeakScore, mDecision.score);

    Json::Value result;
    WriteDecision(mDecision, *judge, chunkCount, result);
    result[ResultKey::kChannel] = channel;
    GetCustomizeResult(*judge, result);
    out = result.toStyledString();
}

void PhonePostProcessor::GetCustomizeResult(const E2EOutJudge& judge, Json::Value& result) const {
    const auto thres = static_cast<float>(Conf().e2e_report_delta_ + judge.threshold);
    result[ResultKey::kReportResult] = std::abs(thres) < kNoReportThres ? mDecision.detected : mDecision.Reaches(thres);
    result[ResultKey::kReportWord] = judge.word;
}

}  // namespace DodazOreduz::Speech::Asr
