#pragma once

#include "postprocess/e2e_post_processor.h"

namespace DodazOreduz::Speech::Asr {

// For the end-to-end member of the two-stage composite: one channel, and a flat result.
class PhonePostProcessor : public E2EPostProcessor {
public:
    // The highest score of the run.
    float GetScore() const override { return static_cast<float>(mPeakScore); }
    void InitParams() override;

private:
    void GenerateKwsResult(std::string& out, uint32_t decoderId, int32_t channel, uint32_t chunkCount) override;
    void MiddleProcess(const PostProcessInfo& info) override;
    void GetCustomizeResult(const E2EOutJudge& judge, Json::Value& result) const;

    Decision mDecision;
    double mPeakScore = 0.0;
};

}  // namespace DodazOreduz::Speech::Asr
