#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/local_asr_engine_params.h"
#include "postprocess/post_processor.h"
#include "resource/kaldi_decoder_resource.h"
#include "support/files.h"
#include "toolkit/search/lattice.h"

// Hand-built best paths over the sample model's transition ids and a small vocabulary.
namespace DodazOreduz::Speech::Asr::Test {

// Phones. Only kSil and kHum are on the silence list, and only kC, kS and kX on the consonant list.
constexpr int kSil = 1;     // Its transition ids are below 20.
constexpr int kCough = 15;  // Silence-class in Chinese, not in English.
constexpr int kHum = 21;
constexpr int kS = 71;   // The special phone of PhoneScoreJudge.
constexpr int kX = 469;  // That of MXCScoreJudge.
constexpr int kC = 165;
constexpr int kA = 101;
constexpr int kE = 102;
constexpr int kO = 103;

// Word ids. All but kFiller are targets.
enum : int {
    kCa = 1,    // "ca": C A, shown as "Ca!"
    kCeo,       // "ceo": C E O or C O
    kXa,        // "xa": X A
    kSa,        // "sa": S A
    kUnspoken,  // has no pronunciation
    kUnspelt,   // C A, but is not in the word table
    kFiller,    // "eo": E O
};

struct Sound {
    int phone;
    int frames;
    float score = 0.5f;  // The mean per frame; exact if `frames` is a power of two.
};
using Sounds = std::vector<Sound>;

// The word kCa between two short silences, from frame 4 to frame 12.
Sounds Ca(float score);

Json::Value ParseJson(const std::string& text);

// A resource that holds the sample's transition model and no graph set.
std::shared_ptr<KaldiDecoderResource> MakeBareResource(int scene);

class StepFixture : public testing::Test {
protected:
    struct Entry {
        std::string text;
        std::vector<std::vector<int16_t>> pronunciations;
    };

    StepFixture();

    // The entries get the ids from 1 and are all targets.
    void SetVocabulary(const std::vector<Entry>& entries);

    int TransitionId(int phone) const;

    // One arc for each frame, with a graph cost of 0.125. A phone of 0 gives arcs that carry no frame.
    // The first arcs carry the words.
    kaldi::Lattice MakePath(const Sounds& sounds, const std::vector<int32_t>& wordIds = {}) const;

    // Makes `mProcessor` as a decoder would.
    void Start(int scene);

    // The middle result of a path, and the final result after it. Other fields come from `mInfo`.
    std::string Step(const Sounds& sounds, const std::vector<int32_t>& wordIds);
    std::string Step(kaldi::Lattice path);
    Json::Value Finish();

    std::shared_ptr<KaldiDecoderResource> mResource;
    std::shared_ptr<LocalAsrEngineParams> mParams = std::make_shared<LocalAsrEngineParams>();
    ScoreJudgeParams& mMain = mParams->judge_params_;
    ScoreJudgeParams& mReport = mParams->report_judge_params_;
    std::shared_ptr<PostProcessor> mProcessor;
    PostProcessInfo mInfo;

private:
    Testing::TempDir mDir;
    kaldi::Lattice mPath;
};

}  // namespace DodazOreduz::Speech::Asr::Test
