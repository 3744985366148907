#pragma once

#include <gmock/gmock.h>

#include "config/local_asr_engine_params.h"
#include "decoder/asr_decoder.h"
#include "frontend/silence_detector.h"
#include "postprocess/post_processor.h"
#include "support/event_recorder.h"
#include "support/log_capture.h"
#include "support/sample_resources.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {

// Keeps a decoder's events; their types are AsrEventType values.
struct DecoderEvents : AsrDecoderListener {
    void Notify(int event, int param1, int param2, const std::string& text) override {
        recorder.Notify(event, param1, param2, text);
    }

    Testing::EventRecorder recorder;
};

// Answers as the test says, and notes its steps. Read them when the run is over.
struct ScriptedPostProcessor : PostProcessor {
    struct Step {
        PostProcessInfo info;  // Without what it points to.
        float pathCost;
    };

    bool InitProcessor(std::shared_ptr<KaldiDecoderResource>, std::shared_ptr<LocalAsrEngineParams>) override {
        return true;
    }
    void PostProcess(const PostProcessInfo& info, std::string& out) override {
        kaldi::LatticeWeight weight;
        fst::GetLinearSymbolSequence(*info.bestPath, nullptr, nullptr, &weight);
        steps.push_back({info, weight.Total()});
        out = answer(info);
    }
    bool CheckQuit() override { return steps.size() >= quitAfterSteps; }
    bool IsWordsDetected() const override { return wordsDetected; }
    void UpdateConfThres() override { ++confUpdates; }
    void UpdateMultimodalConfThres() override { ++multimodalUpdates; }
    void ReleaseProcessor() override { ++releases; }

    std::function<std::string(const PostProcessInfo&)> answer = [](const PostProcessInfo&) { return ""; };
    size_t quitAfterSteps = SIZE_MAX;
    bool wordsDetected = true;

    std::vector<Step> steps;
    int confUpdates = 0;
    int multimodalUpdates = 0;
    int releases = 0;
};

// A decoder that a test can hand its own post-processor.
template <typename Decoder>
struct Probe : Decoder {
    using Decoder::Decoder;
    ~Probe() override { this->EndRun(); }

    using Decoder::mDecoderParams;
    using Decoder::mPostProcessor;
};

// Drives a decoder as the engine does, on the sample resources and with the default parameters.
class DecoderTest : public testing::Test {
protected:
    static DecoderResourceConfigs Configs(int scene) {
        DecoderResourceConfigs configs;
        configs.mScene = scene;
        configs.mHalfModel = true;
        configs.SetResourcePaths(Testing::BuildPath("resources/mdl/nnet2/acoustic.mdl"),
                                 Testing::BuildPath("resources"), "", "");
        return configs;
    }

    // All that comes before InitDecoder. The events so far are forgotten.
    void Prepare(AsrDecoder& decoder, DecoderResourceConfigs configs, unsigned queueBuffers = 640) {
        Events().Clear();
        ASSERT_EQ(decoder.InitBufferQueue(queueBuffers), 0);
        decoder.SetVoiceDetector(std::make_shared<SilenceDetector>());
        decoder.SetListener(mListener);
        decoder.SetDecExtFunction(mExt);
        ASSERT_TRUE(decoder.SetPostProcessor(configs.mScene));
        ASSERT_TRUE(decoder.LoadResource(configs, mParams));
    }

    static void Write(AsrDecoder& decoder, std::string pcm) {
        const int size = static_cast<int>(pcm.size());
        decoder.WriteAudio(reinterpret_cast<unsigned char*>(pcm.data()), size, 0, size);
    }

    // Decodes the audio, which is all queued beforehand, until the run ends by itself. Returns the last result.
    Json::Value Decode(AsrDecoder& decoder, const std::string& pcm) {
        Write(decoder, pcm);
        Write(decoder, "");
        EXPECT_TRUE(decoder.StartDecoding());
        Events().WaitFor(kAsrEventEnded);
        decoder.StopDecoding();
        return Testing::ParseJson(Events().Events(kAsrEventResult).back().text);
    }

    Testing::EventRecorder& Events() { return mListener->recorder; }

    const Testing::LogCapture mLog;
    const std::shared_ptr<DecoderEvents> mListener = std::make_shared<DecoderEvents>();
    const std::shared_ptr<LocalAsrEngineParams> mParams = std::make_shared<LocalAsrEngineParams>();
    DecExtFunction mExt;
};

// So many sample buffers of each.
inline std::string Silence(int buffers) {
    return Testing::SilencePcm(buffers * AsrDecoder::kSampleBufferMs);
}
inline std::string Voice(int buffers) {
    return Testing::NoisePcm(buffers * AsrDecoder::kSampleBufferMs);
}

}  // namespace DodazOreduz::Speech::Asr
