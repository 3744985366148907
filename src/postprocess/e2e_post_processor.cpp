/*
 * Turns the class outputs of a network into probabilities, picks the likeliest class that stands
 * for a word and writes the decision as JSON. PostProcess runs the two steps of the derived class
 * in a fixed order, MiddleProcess before GenerateKwsResult. The helpers rely on each other:
 * outputs must pass CanDecide before GetDecodeResult reads them, and WriteDecision takes the
 * decision made there. Conf needs an InitProcessor that succeeded.
 */
#include "postprocess/e2e_post_processor.h"

#include <json/value.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "config/local_asr_engine_params.h"
#include "utils/resource_names.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr int kMaxClassNum = 50;
constexpr float kMinExponent = -740.0f;  // Not much below it, exp() gives 0.

using Probabilities = std::array<float, kMaxClassNum>;

Probabilities Softmax(const float* outputs, int classNum) {
    // With the largest output subtracted, the highest exponent is 0, so exp() cannot overflow and
    // the sum is at least 1. Outputs 2 and 0 give the weights 1 and 0.135, and so the
    // probabilities 0.88 and 0.12.
    const float largest = *std::max_element(outputs, outputs + classNum);
    // Doubles, because exp(-740) is too small for a float.
    std::array<double, kMaxClassNum> weights{};
    double sum = 0.0;
    for (int i = 0; i < classNum; ++i) {
        weights[i] = std::exp(double{std::max(outputs[i] - largest, kMinExponent)});
        sum += weights[i];
    }
    Probabilities probabilities{};
    for (int i = 0; i < classNum; ++i) {
        probabilities[i] = static_cast<float>(weights[i] / sum);
    }
    return probabilities;
}

}  // namespace

bool E2EPostProcessor::InitProcessor(std::shared_ptr<KaldiDecoderResource> /*resource*/,
                                     std::shared_ptr<LocalAsrEngineParams> params) {
    InitParams();
    mEngineParams = std::move(params);
    // Null parameters are refused here because Conf dereferences them without a test.
    return mEngineParams != nullptr;
}

void E2EPostProcessor::PostProcess(const PostProcessInfo& info, std::string& out) {
    out.clear();
    MiddleProcess(info);
    GenerateKwsResult(out, info.decoderId, info.channel, info.chunkCount);
}

const VeLqConfParams& E2EPostProcessor::Conf() const {
    return mEngineParams->e2e_decoder_conf_;
}

bool E2EPostProcessor::CanDecide(size_t outputNum, uint32_t channelNum) const {
    const int classNum = Conf().E2EOutDimension;
    const auto isSound = [classNum](const E2EOutJudge& judge) {
        // A judge without a word may have any index, since GetDecodeResult skips it before using
        // the index.
        return judge.word.empty() || (judge.index >= 0 && judge.index < classNum);
    };
    // The range of `classNum` is tested first, as Softmax has room for kMaxClassNum classes. The
    // product is taken in 64 bits so that it cannot wrap.
    return classNum > 0 && classNum <= kMaxClassNum && outputNum == uint64_t{channelNum} * classNum &&
           std::all_of(Conf().out_judges_.begin(), Conf().out_judges_.end(), isSound);
}

E2EPostProcessor::Decision E2EPostProcessor::GetDecodeResult(const float* outputs) const {
    const Probabilities probabilities = Softmax(outputs, Conf().E2EOutDimension);
    Decision decision;
    decision.judged = true;
    for (const E2EOutJudge& judge : Conf().out_judges_) {
        // Classes without a word take their share of the probability but cannot win: with 0.7 for
        // such a class and 0.3 for a word, the word is best with 0.3. Of equal scores the first
        // listed stays.
        if (!judge.word.empty() && probabilities[judge.index] > decision.score) {
            decision.bestClass = judge.index;
            decision.score = probabilities[judge.index];
        }
    }
    const E2EOutJudge* best = FindOutJudge(decision.bestClass);
    decision.detected = best != nullptr && decision.score > best->threshold;
    return decision;
}

const E2EOutJudge* E2EPostProcessor::FindOutJudge(int32_t classIndex) const {
    const std::vector<E2EOutJudge>& judges = Conf().out_judges_;
    // The cast turns a negative index into a huge one, so one comparison covers both ends.
    return static_cast<size_t>(classIndex) < judges.size() ? &judges[classIndex] : nullptr;
}

void E2EPostProcessor::WriteDecision(const Decision& decision, const E2EOutJudge& judge, uint32_t chunkCount,
                                     Json::Value& result) {
    result[ResultKey::kResultType] = decision.detected ? ResultType::kWakeup : ResultType::kUnconfident;
    result[ResultKey::kScore] = decision.score;
    if (decision.detected) {
        result[ResultKey::kPinyin] = judge.pinyin;
        result[ResultKey::kWord] = judge.word;
        result[ResultKey::kTrunkCntDecoded] = chunkCount;
    }
}

}  // namespace DodazOreduz::Speech::Asr
