#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <memory>
#include <string>

#include "config/ve_lq_conf_params.h"
#include "postprocess/post_processor.h"

namespace DodazOreduz::Speech::Asr {

// The base of the post-processors that judge the class scores of an end-to-end network. Every step stands alone and
// gives a JSON result; outputs that do not fit the configuration are logged and give "unconfident".
class E2EPostProcessor : public PostProcessor {
public:
    bool InitProcessor(std::shared_ptr<KaldiDecoderResource> resource,
                       std::shared_ptr<LocalAsrEngineParams> params) override;
    void PostProcess(const PostProcessInfo& info, std::string& out) override;
    bool CheckQuit() override { return false; }
    void InitParams() override { mResource.reset(); }

protected:
    // What one channel heard.
    struct Decision {
        int32_t bestClass = 0;  // The likeliest class that stands for a word.
        double score = 0.0;     // Its probability.
        bool detected = false;  // The probability exceeds the class's threshold.
        bool judged = false;    // False if the outputs were refused.

        // A refused step asks for no report, though its score of 0 may reach the threshold of a filler class.
        bool Reaches(float reportThres) const { return judged && score >= reportThres; }
    };

    virtual void GenerateKwsResult(std::string& out, uint32_t decoderId, int32_t channel, uint32_t chunkCount) = 0;
    virtual void MiddleProcess(const PostProcessInfo& info) = 0;

    const VeLqConfParams& Conf() const;

    // Whether the classes are configured soundly and `outputNum` values are those of so many channels.
    bool CanDecide(size_t outputNum, uint32_t channelNum) const;

    // From one channel's outputs, which CanDecide has let through.
    Decision GetDecodeResult(const float* outputs) const;

    // The judges are listed in class order. Null for a class past their end.
    const E2EOutJudge* FindOutJudge(int32_t classIndex) const;

    // Writes the result type and the score and, for a detection, the word.
    static void WriteDecision(const Decision& decision, const E2EOutJudge& judge, uint32_t chunkCount,
                              Json::Value& result);
};

}  // namespace DodazOreduz::Speech::Asr
