/*
 * Replaces the hooks of the nnet2 decoder for a member of the multi-channel composite. Results
 * arrive as JSON text; the type found in it decides whether the text is sent and which index is
 * updated.
 */
#include "decoder/mxc_tdnn_nnet2_decoder.h"

#include <json/value.h>

#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/sched_utils.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MxcTdnnNnet2Decoder";

bool AsksForReport(const std::string& text) {
    // Most results have no such key, and need not be parsed again.
    Json::Value result;
    return text.find(ResultKey::kReportResult) != std::string::npos && Utils::StringUtil::ParseJsonStr(text, result) &&
           result[ResultKey::kReportResult].asBool();
}

}  // namespace

MxcTdnnNnet2Decoder::MxcTdnnNnet2Decoder(unsigned decoderId, int channel, int channelNum)
    : TdnnNnet2Decoder(decoderId, channel, channelNum) {}

// The release follows in the destructor of TdnnNnet2Decoder.
MxcTdnnNnet2Decoder::~MxcTdnnNnet2Decoder() {
    // The run must end while this class's overrides still exist; in the base destructor, virtual
    // calls would reach the base versions instead.
    EndRun();
}

void MxcTdnnNnet2Decoder::BindCore(bool fast) {
    if (fast) {
        Utils::SchedUtils::BindFastCpus();
    } else {
        Utils::SchedUtils::BindSlowCpus();
    }
}

void MxcTdnnNnet2Decoder::ParseMiddleResult(const std::string& text) {
    Json::Value result;
    const std::optional<std::string> type = ParseResultType(text, result);
    if (!type || type == ResultType::kUnconfident) {
        return;
    }
    if (type == ResultType::kWakeup) {
        ASR_LOGI("tdnn recognize success");
        // A wake-up and a low-threshold report each note the buffer they came at, in separate
        // indices. Other types are sent on without touching either.
        mConfUpdateIndex = mBufIndex;
    } else if (type == ResultType::kLowThresReport) {
        mMultimodalUpdateIndex = mBufIndex;
    }
    Notify(kAsrEventResult, text);
}

void MxcTdnnNnet2Decoder::ParseReportInfo(const std::string& text) {
    // The call is made for every result, with an empty string when no report is asked for.
    HandleReportPcm(AsksForReport(text) ? text : std::string());
}

void MxcTdnnNnet2Decoder::HandleReportPcm(const std::string& reportJson) {
    HoldReport(reportJson, [](Json::Value& result) { result[ResultKey::kResultType] = ResultType::kReport; });
}

}  // namespace DodazOreduz::Speech::Asr
