#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <string>

#include "postprocess/nnet2_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// Spots a keyword in the wake-up and enrolment scenes. Only a repeated match ends a run early, and the search is
// never restarted. The final result is "wakeup", "unconfident", or "failure" if no chunk was decoded.
class KwsPostProcessor : public Nnet2PostProcessor {
public:
    void PostProcess(const PostProcessInfo& info, std::string& out) override;
    bool CheckQuit() override;
    bool IsWordsDetected() const override { return true; }
    bool CheckReset() override { return false; }
    void UpdateConfThres() override;

protected:
    void GenerateKwsResult(uint32_t chunkCount, std::string& out, uint32_t decoderId, int channel);
    void WriteReportDecision(Json::Value& result) const;

private:
    // The text to show for a word of the graph, or "" if the graph set has none.
    std::string GetWordWithPinyin(const std::string& word) const;

    int32_t mBaseFrame = 0;
};

}  // namespace DodazOreduz::Speech::Asr
