/*
 * Judges several channels in one step and writes one JSON entry for each. MiddleProcess cuts the
 * network output into consecutive blocks and keeps one decision per block in mDecisions;
 * GenerateKwsResult later turns these into entries and adds the cloud report fields. A decision's
 * place in the list is all that ties it to its channel, so the order must be kept between the two.
 */
#include "postprocess/mxc_post_processor.h"

#include <json/value.h>

#include "config/local_asr_engine_params.h"
#include "utils/log.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "E2EPostProcessor";

constexpr int kRefusalMark = 108;  // Tells this class's refusal from the single channel's in a log.

}  // namespace

void MxcPostProcessor::MiddleProcess(const PostProcessInfo& info) {
    // Resets every channel first, so that a refused step leaves default decisions and not those of
    // the step before.
    mDecisions.assign(mDataChannelNum, Decision{});
    if (!CanDecide(info.nnetOutputs.size(), mDataChannelNum)) {
        ASR_LOGE("%{public}s %{public}d, PostProcess info para invalid, %{public}u, %{public}u", __func__, kRefusalMark,
                 mDataChannelNum, static_cast<uint32_t>(info.nnetOutputs.size()));
        return;
    }
    const float* outputs = info.nnetOutputs.data();
    for (Decision& decision : mDecisions) {
        decision = GetDecodeResult(outputs);
        // The walk has no bounds check of its own and relies on the test above. With an output
        // dimension of 3, the third channel starts at element 6.
        outputs += Conf().E2EOutDimension;
    }
}

void MxcPostProcessor::GenerateKwsResult(std::string& out, uint32_t decoderId, int32_t channel, uint32_t chunkCount) {
    Json::Value result;
    Json::Value& entries = result[ResultKey::kBatchResultInfo];
    // The argument is the number of the first channel, and the entries count up from it: 4 with
    // three decisions gives 4, 5 and 6.
    auto entryChannel = static_cast<uint32_t>(channel);
    for (const Decision& decision : mDecisions) {
        const E2EOutJudge* judge = FindOutJudge(decision.bestClass);
        if (judge == nullptr) {
            ASR_LOGE("output size invalid");
            // One class without a judge drops the whole batch, as `out` is written only after the
            // loop.
            return;
        }
        Json::Value& entry = entries.append(Json::objectValue);
        WriteDecision(decision, *judge, chunkCount, entry);
        if (decision.detected) {
            entry[ResultKey::kTriggerType] = kMultiChannelTriggerType;
        }
        entry[ResultKey::kChannel] = entryChannel++;
        GetCustomizeResult(decision, *judge, entry);
    }
    result[ResultKey::kBatchNum] = mDataChannelNum;
    result[ResultKey::kDecoderId] = decoderId;
    result[ResultKey::kDecoderTrunkCntDecoded] = chunkCount;
    out = result.toStyledString();
}

void MxcPostProcessor::GetCustomizeResult(const Decision& decision, const E2EOutJudge& judge,
                                          Json::Value& entry) const {
    const std::vector<float>& cloudThres = mEngineParams->e2e_cloud_thres_;
    // A class beyond the configured thresholds gets none of the report fields, and an empty list
    // turns them off for all classes.
    if (static_cast<size_t>(decision.bestClass) >= cloudThres.size()) {
        return;
    }
    entry[ResultKey::kReportWithWakeup] = decision.detected ? 1u : 0u;  // A number here, a bool from the TDNN members.
    entry[ResultKey::kReportType] = ModelKind::kE2E;
    entry[ResultKey::kReportResult] = decision.Reaches(cloudThres[decision.bestClass]);
    entry[ResultKey::kReportWord] = judge.word;
}

}  // namespace DodazOreduz::Speech::Asr
