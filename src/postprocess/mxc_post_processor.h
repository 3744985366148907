#pragma once

#include <vector>

#include "postprocess/e2e_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// For an end-to-end member of the multi-channel composite: one entry of "BatchResultInfo" for each channel.
class MxcPostProcessor : public E2EPostProcessor {
private:
    void GenerateKwsResult(std::string& out, uint32_t decoderId, int32_t channel, uint32_t chunkCount) override;
    void MiddleProcess(const PostProcessInfo& info) override;
    void GetCustomizeResult(const Decision& decision, const E2EOutJudge& judge, Json::Value& entry) const;

    std::vector<Decision> mDecisions;  // By channel.
};

}  // namespace DodazOreduz::Speech::Asr
