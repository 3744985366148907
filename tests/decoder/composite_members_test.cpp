#include "decoder/composite_decoder_factory.h"
#include "decoder/mxc_tdnn_nnet2_decoder.h"
#include "decoder/tdnn_nnet3_decoder.h"
#include "decoder_fixture.h"
#include "resource/tdnn_decoder_resource.h"
#include "support/sample_networks.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::IsEmpty;

class CompositeMember : public DecoderTest {
protected:
    CompositeMember() {
        mExt.mMultiChannel = true;
        mParams->voice_variance_thres_ = 0;
        mParams->skip_noise_ms_ = 0;
    }

    DecoderResourceConfigs Nnet3Configs(int scene) const {
        DecoderResourceConfigs configs = Configs(scene);
        configs.mAcMdlPath = mDir / "nnet3.mdl";
        configs.mHalfModel = false;
        WriteFile(configs.mAcMdlPath, SampleNnet3Model());
        return configs;
    }

    std::vector<Json::Value> Results(const std::string& type) {
        std::vector<Json::Value> results;
        for (const Event& event : Events().Events(kAsrEventResult)) {
            if (const Json::Value result = ParseJson(event.text); result["result_type"] == type) {
                results.push_back(result);
            }
        }
        return results;
    }

    TempDir mDir;
};

TEST_F(CompositeMember, TheFactoryKnowsMoreTypesThanItBuilds) {
    const auto create = [](int type) { return CompositeDecoderFactory::CreateDecoder(DecoderType(type), 2, 1, 2); };
    EXPECT_NE(std::dynamic_pointer_cast<MxcTdnnNnet2Decoder>(create(0)), nullptr);
    const auto nnet3 = std::dynamic_pointer_cast<TdnnNnet3Decoder>(create(1));
    ASSERT_NE(nnet3, nullptr);
    EXPECT_EQ(std::tuple(nnet3->GetDecoderId(), nnet3->GetChannel(), nnet3->GetChannelBufferSize()),
              std::tuple(2u, 1, 1280u));

    for (const auto& [type, logged] : {std::pair(5, false), {7, false}, {3, true}, {6, true}, {-1, true}}) {
        EXPECT_EQ(create(type), nullptr);
        EXPECT_EQ(mLog.Contains("unknown decoder type " + std::to_string(type)), logged) << type;
    }
}

TEST_F(CompositeMember, EveryTdnnDecoderIsReleasedOnceWhenDestroyed) {
    const auto releases = [this](auto decoder, const DecoderResourceConfigs& configs, bool releasedBefore) {
        Prepare(*decoder, configs);
        const auto script = std::make_shared<ScriptedPostProcessor>();
        decoder->mPostProcessor = script;
        EXPECT_TRUE(decoder->InitDecoder(mParams));
        if (releasedBefore) {
            decoder->ReleaseDecoder();
        }
        decoder.reset();
        return script->releases;
    };
    for (const bool releasedBefore : {false, true}) {
        SCOPED_TRACE(releasedBefore ? "released, then destroyed" : "destroyed");
        EXPECT_EQ(releases(std::make_unique<Probe<TdnnNnet2Decoder>>(), Configs(401), releasedBefore), 1);
        EXPECT_EQ(releases(std::make_unique<Probe<MxcTdnnNnet2Decoder>>(0, 0, 1), Configs(405), releasedBefore), 1);
        EXPECT_EQ(releases(std::make_unique<Probe<TdnnNnet3Decoder>>(0, 0, 1), Nnet3Configs(401), releasedBefore), 1);
    }
}

TEST_F(CompositeMember, Nnet2SendsEachWakeUpAtOnceAndGoesOn) {
    MxcTdnnNnet2Decoder decoder(3, 1, 1);
    Prepare(decoder, Configs(405));
    ASSERT_TRUE(decoder.InitDecoder(mParams));
    Decode(decoder, ClipPcm("wake_1.wav") + ClipPcm("other_1.wav") + ClipPcm("wake_2.wav"));

    // The final result repeats the last match, with a score that wakes nobody.
    std::vector<Json::Value> wakeups = Results("wakeup");
    ASSERT_EQ(wakeups.size(), 3u);
    EXPECT_EQ(wakeups.back()["score"], 0.0);
    wakeups.pop_back();
    for (const Json::Value& result : wakeups) {
        EXPECT_EQ(std::tuple(result["word"], result["channel"], result["DecoderId"]), std::tuple("小棠小棠", 1, 3));
    }
    EXPECT_THAT(Results("unconfident"), IsEmpty());
    EXPECT_THAT(Events().Events(kAsrEventLevel), IsEmpty());
    EXPECT_LE(Events().Events(kAsrEventPartialResult).size(), 1u);
}

TEST_F(CompositeMember, Nnet2SendsAReportTwoChunksLaterWithItsAudio) {
    mParams->report_audio_blocks_ = 10;
    Probe<MxcTdnnNnet2Decoder> decoder(0, 0, 1);
    Prepare(decoder, Configs(405));
    const auto script = std::make_shared<ScriptedPostProcessor>();
    script->answer = [](const PostProcessInfo& info) -> std::string {
        Json::Value result;
        result["result_type"] = "unconfident";
        result["ReportResult"] = info.chunkCount == 3 || info.chunkCount == 4;
        result["chunk"] = info.chunkCount;
        return info.chunkCount == 5 ? "" : result.toStyledString();
    };
    decoder.mPostProcessor = script;
    ASSERT_TRUE(decoder.InitDecoder(mParams));
    EXPECT_EQ(decoder.GetReportData().data, nullptr);

    const std::string pcm = Voice(60);
    Decode(decoder, pcm);
    const std::vector<Json::Value> reports = Results("report");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["chunk"], 3);

    // Chunk 5 is decoded when buffer 31 comes.
    const ReportAudio audio = decoder.GetReportData();
    ASSERT_NE(audio.data, nullptr);
    EXPECT_TRUE(std::string(audio.data.get(), audio.data.get() + audio.bytes) == pcm.substr(21 * 1280, 10 * 1280));
    decoder.ClearReportData();
    EXPECT_EQ(decoder.GetReportData().data, nullptr);
}

TEST_F(CompositeMember, Nnet3RecognisesAndAllowsPhonesOfOneFrame) {
    mExt.mMultiChannel = false;
    TdnnNnet3Decoder decoder(0, kChannelBoundary);
    Prepare(decoder, Nnet3Configs(401));
    ASSERT_TRUE(decoder.InitDecoder(mParams));
    EXPECT_EQ(mParams->judge_params_.short_ph_frame_num_thres_, 1);

    const Json::Value result = Decode(decoder, ClipPcm("wake_1.wav"));
    EXPECT_EQ(result["word"], "小棠小棠");
    EXPECT_EQ(result["channel"], 2);
}

TEST_F(CompositeMember, Nnet3ServesOnlyTheKeywordScenes) {
    TdnnNnet3Decoder decoder(0, kChannelNormal);
    Prepare(decoder, Nnet3Configs(1));
    EXPECT_FALSE(decoder.InitDecoder(mParams));
    EXPECT_TRUE(mLog.Contains("create DecoderParams fail"));
}

TEST_F(CompositeMember, AResourceOfTheOtherKindFailsTheInit) {
    DecoderResourceConfigs nnet2Configs = Configs(405);
    DecoderResourceConfigs nnet3Configs = Nnet3Configs(405);
    MxcTdnnNnet2Decoder nnet2(0, 0, 1);
    TdnnNnet3Decoder nnet3(1, 1, 1);
    Prepare(nnet2, nnet2Configs);
    Prepare(nnet3, nnet3Configs);

    const auto nnet2Resource = std::make_shared<TdnnNnet2DecoderResource>(nnet2Configs);
    const auto nnet3Resource = std::make_shared<TdnnNnet3DecoderResource>(nnet3Configs);
    ASSERT_TRUE(nnet2Resource->LoadResource(nullptr) && nnet3Resource->LoadResource(nullptr));
    nnet2.SetLoadResource(nnet3Resource, nnet3Configs);
    nnet3.SetLoadResource(nnet2Resource, nnet2Configs);
    EXPECT_FALSE(nnet2.InitDecoder(mParams));
    EXPECT_FALSE(nnet3.InitDecoder(mParams));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
