#pragma once

#include <json/forwards.h>

#include <string>

#include "postprocess/kws_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// Spots a keyword for a member of the multi-channel composite, which merges its members chunk by chunk. So every
// middle result is JSON: "wakeup", "low_thres_report", "pre_wakeup" or "unconfident". Its frames count within the
// last two seconds of audio. After a wake-up, and in silence, the search restarts.
class KwsCompositePostProcessor : public KwsPostProcessor {
public:
    void PostProcess(const PostProcessInfo& info, std::string& out) override;
    bool CheckReset() override;
    void UpdateMultimodalConfThres() override;

private:
    void MiddleProcess(const PostProcessInfo& info, std::string& out) override;
    void GenerateWakeupResult(const PostProcessInfo& info, const WordsInfo& words, Json::Value& result) const;
    void GenerateMissResult(const PostProcessInfo& info, const WordsInfo& words, Json::Value& result);
    void ProcessReportInfo(const WordsInfo& words, Json::Value& result) const;

    bool mWoken = false;  // Since the last CheckReset.
};

}  // namespace DodazOreduz::Speech::Asr
