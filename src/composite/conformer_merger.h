#pragma once

#include <map>
#include <string>
#include <string_view>

#include "composite/result_merger.h"

namespace DodazOreduz::Speech::Asr {

// "CompositeWakeupStrategy" 1: fixed rules choose between the conformer and the end-to-end members. The first that
// applies decides:
//
//   1. a conformer has heard the user's own wake word, or else the default one, or else a short word;
//   2. an end-to-end member has woken, which a conformer's intercept or mistaken command vetoes;
//   3. a conformer has woken on another word, unless that is a mistaken command.
//
// No rule looks at TDNN members. The library has no conformer, so only the second applies until one is added.
class ConformerMerger final : public ResultMerger {
public:
    using ResultMerger::ResultMerger;

private:
    void HandleWhatResultMsg(const Utils::Message& message) override;
    void CallbackResult(const Utils::Message& message) override;
    void ResetResult() override;

    void HandleE2EAndConformerComposite(const Json::Value& json, uint32_t decoderId, uint32_t chunks);
    bool ParseRecognizeResult(const Json::Value& json, uint32_t decoderId, Records& records) const;
    bool ParseBatchRecognizeResult(const Json::Value& json, uint32_t decoderId, Records& records) const;
    void UpdateDecoderRecognizeResult(int decoderType, const Records& records);

    // Each of these three is true if it has chosen the wake-up to send.
    bool ApplyRules();
    bool ConformerWakeupProcess(const char* rule, std::string_view word, std::string_view resultType);
    bool E2EWakeupProcess();
    void Choose(const char* rule, int decoderType, const ChannelRecognizedResult& record);
    void UpdateCompositeRecognizeResult(int decoderType);

    // The vetoes: two on an end-to-end wake-up, and one on the conformer's own.
    bool CheckConformerIntercepE2EWakeup() const;
    bool CheckMistakeRecognized() const;
    bool ConformerMistakeWakeupProcess() const;

    bool Has(int decoderType, std::string_view resultType) const;
    // Whether a member of the type has woken on a mistaken command, on whichever channel.
    bool CheckTargetChannelMistakeWords(int decoderType) const;
    const Records& RecordsOf(int decoderType) const;

    // By decoder type: each channel's best record, from the results that hold a wake-up of some kind.
    std::map<int, Records> mDecoderResults;
};

}  // namespace DodazOreduz::Speech::Asr
