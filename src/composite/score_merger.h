#pragma once

#include <map>
#include <string>

#include "composite/result_merger.h"

namespace DodazOreduz::Speech::Asr {

// "CompositeWakeupStrategy" 0: the wake-up with the highest score wins, unless only an end-to-end member has heard the
// wake word, beside a command that is often mistaken for it. Outside a cycle, low-threshold reports and pre-wake-ups
// go up at once.
class ScoreMerger final : public ResultMerger {
public:
    using ResultMerger::ResultMerger;

private:
    void HandleWhatResultMsg(const Utils::Message& message) override;
    void CallbackResult(const Utils::Message& message) override;
    void ResetResult() override;

    bool HandleMemberResult(const Json::Value& json);
    void HandleTdnnResult(const Json::Value& json, uint32_t decoderId);
    void HandleE2EResult(const Json::Value& json, uint32_t decoderId);
    void HandleReport(const Json::Value& json, uint32_t decoderId) const;
    void HandleWakeupResultMsg(const Json::Value& json, uint32_t decoderId, bool isBatch);
    void UpdateHighestScoreChannelInfo(const ChannelRecognizedResult& record);
    void SaveChannelInfo(const ChannelRecognizedResult& record);
    void GetRecognizedWord(const Json::Value& json);

    std::string ResultText(const Utils::Message& message) const;
    bool CheckNotNotify() const;

    bool mPreWakeup = false;
    bool mLowThresReport = false;
    std::map<int, std::string> mChannelWords;  // The latest word of each channel number.
};

}  // namespace DodazOreduz::Speech::Asr
