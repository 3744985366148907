/*
 * Scores a short recording with an nnet2 and an nnet3 model and compares the results with recorded
 * ones, with the feature pipeline in between instead of ready-made features. The comparison drives
 * the run: at each recorded step it calls back, the callback feeds the pipeline a chunk or ends
 * its input, and the decodable then reads from that same pipeline.
 */
#include "support/test_paths.h"
#include "toolkit/model_support.h"
#include "toolkit/nnet2/decodable_nnet2_online.h"
#include "toolkit/nnet3/decodable_online_looped.h"
#include "toolkit/stream_support.h"

namespace kaldi::Testing {
namespace {

class AudioScoresConformance : public ::testing::Test {
protected:
    void ExpectScores(const std::string& folder, DecodableInterface* decodable, const TransitionModel& transitions) {
        const std::vector<float> audio = ReadAudio(DodazOreduz::Testing::ConformancePath("features/short.wav"));
        size_t fed = 0;
        ExpectScoresAsRecorded(folder + "loglikes_from_audio", decodable, transitions, 1e-3,
                               [&](int32 ready, bool finished) {
                                   if (finished) {
                                       mPipeline.InputFinished();
                                   } else {
                                       // The last chunk is cut to what is left of the audio: with
                                       // 100 samples remaining, it has at most 100.
                                       const size_t count = std::min(kChunk, audio.size() - fed);
                                       mPipeline.AcceptWaveform(kSampleRate, audio.data() + fed, count);
                                       fed += count;
                                   }
                                   // Scores near the end of the input depend on how many frames
                                   // are ready, so the count must match the recorded one at each
                                   // step.
                                   EXPECT_EQ(mPipeline.NumFramesReady(), ready);
                               });
    }

    // New for each test, as GoogleTest builds a fixture per test. A pipeline whose input is
    // finished takes no more audio.
    OnlineNnet2FeaturePipeline mPipeline{DefaultFeatures()};
};

TEST_F(AudioScoresConformance, Nnet2SeesRevisedPitch) {
    const auto model = Parse<Model<nnet2::AmNnet>>(ConformanceFile("nnet2/tdnn/model.mdl"));
    nnet2::DecodableNnet2Online decodable(model.acoustic, model.transitions, {0.1f, true, 512, false, {}}, &mPipeline);
    ExpectScores("nnet2/tdnn/", &decodable, model.transitions);
}

TEST_F(AudioScoresConformance, Nnet3FetchesEachFrameOnce) {
    const auto model = Parse<Model<nnet3::AmNnetSimple>>(ConformanceFile("nnet3/tdnn/model.mdl"));
    const nnet3::DecodableNnetSimpleLoopedInfo info({}, model.acoustic);
    // The null pointer says that there are no i-vector features.
    nnet3::DecodableAmNnetLoopedOnline decodable(model.transitions, info, &mPipeline, nullptr);
    ExpectScores("nnet3/tdnn/", &decodable, model.transitions);
}

}  // namespace
}  // namespace kaldi::Testing
