// Speech in, words out: the sample resources through the shared library.

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "dodaz_asr/asr_engine.h"
#include "model_conversion.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/sample_networks.h"
#include "support/sample_resources.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using namespace Testing;
using testing::ElementsAre;
namespace fs = std::filesystem;

constexpr char kWakeWord[] = "小棠小棠";
constexpr size_t kBytesPerMs = 32;

// Empty if the result has none.
std::string WordOf(const Json::Value& result) {
    return (result["result_type"] == "raw" ? result["result"][0] : result)["word"].asString();
}

class Recognition : public testing::Test {
protected:
    void Init(const Json::Value& params) {
        mEngine.reset(CreateAsrEngine());
        mEngine->SetListener(mEvents);
        mScene = params["scenario_type"].asInt();
        ASSERT_EQ(mEngine->InitEngine(params.toStyledString()), kSuccess);
        ASSERT_EQ(mEvents->WaitFor(kEventInitFinished).param2, kSuccess);
    }
    void Init(int scene) { Init(mFiles->InitParams(scene)); }

    // The error code, or 0. Earlier events are forgotten.
    int Start(const std::string& json = "{}") {
        Json::Value params = ParseJson(json);
        params["scenario_type"] = mScene;
        mEvents->Clear();
        mEngine->StartRecognize(params.toStyledString());
        return mEvents->WaitForAny({kEventStarted, kEventError}).param1;
    }

    void Write(std::string pcm, size_t bytesPerWrite = SIZE_MAX) {
        for (size_t offset = 0, count = 0; offset < pcm.size(); offset += count) {
            count = std::min(bytesPerWrite, pcm.size() - offset);
            mEngine->WriteAudio(reinterpret_cast<unsigned char*>(pcm.data()), pcm.size(), offset, count);
        }
    }

    // Returns when the decoder has taken all of it.
    void WriteAndWait(std::string pcm) {
        pcm.resize(pcm.size() - pcm.size() % 1280);
        Write(pcm);
        for (size_t taken = 0; taken < pcm.size(); taken += 1280) {
            mEvents->WaitFor(kEventLevel);
        }
    }

    Json::Value WaitForResult() {
        const Json::Value result = ParseJson(mEvents->WaitFor(kEventResult).text);
        mEvents->WaitFor(kEventEnded);
        return result;
    }

    Json::Value Finish(const std::string& pcm, size_t bytesPerWrite = SIZE_MAX) {
        Write(pcm, bytesPerWrite);
        unsigned char none = 0;
        mEngine->WriteAudio(&none, 0, 0, 0);
        return WaitForResult();
    }

    Json::Value Recognize(const std::string& pcm, const std::string& startJson = "{}") {
        const int error = Start(startJson);
        EXPECT_EQ(error, 0);
        return error == 0 ? Finish(pcm) : Json::Value();
    }

    // Makes `phrase` the wake word of the current scene.
    bool Enroll(const std::string& phrase) {
        LexiconInfo request;
        request.mEnroll = true;
        request.mEnrollWords = {phrase};
        request.mScene = mScene;
        request.mLexiconPath = mFiles->LexiconPath();
        request.mResPath = *mFiles / "condict/";
        request.cmdFileName = "instructions.txt";
        request.modelPath = mFiles->ModelPath();
        request.unencryptedCmd = request.unencryptedTree = true;
        return mEngine->UpdateLexiconSync(request);
    }

    std::unique_ptr<SampleResources> mFiles = std::make_unique<SampleResources>();
    const std::shared_ptr<EventRecorder> mEvents = std::make_shared<EventRecorder>();
    std::unique_ptr<AsrEngine, void (*)(AsrEngine*)> mEngine{nullptr, &DestroyAsrEngine};
    int mScene = 0;
};

TEST_F(Recognition, EveryClipGivesItsWordAndNoOtherClipGivesAny) {
    const std::map<int, std::string> graphOfScene = {{1, "incomingcall"}, {6, "tavix"}, {401, "wakeup"}};
    for (const auto& [scene, graph] : graphOfScene) {
        Init(scene);
        for (const Clip& clip : SampleClips()) {
            const bool isCommand = clip.graph == "incomingcall" || clip.graph == "tavix";
            if (clip.graph != graph && isCommand && scene != 401 && !clip.expected.empty()) {
                continue;  // The two command scenes share some phrases.
            }
            const std::string expected = clip.graph != graph ? "" : clip.expected;
            EXPECT_EQ(WordOf(Recognize(ClipPcm(clip.file))), expected == "派的接听" ? "PAD接听" : expected)
                << clip.file << " in scene " << scene;
        }
    }
}

TEST_F(Recognition, TheOtherKeywordScenesWakeToo) {
    for (const int scene : {7, 402, 403, 404, 406, 409, 419}) {
        Init(scene);
        EXPECT_EQ(WordOf(Recognize(ClipPcm("wake_2.wav"))), kWakeWord) << scene;
    }
}

TEST_F(Recognition, ACommandGivesTheSameEventsHoweverItIsWritten) {
    Init(1);
    Json::Value first;
    for (const size_t bytesPerWrite : {32000, 1000, 1}) {
        ASSERT_EQ(Start(), 0);
        const Json::Value result = Finish(ClipPcm("answer_1.wav"), bytesPerWrite);
        EXPECT_THAT(mEvents->Types({kEventLevel}),
                    ElementsAre(kEventStarted, kEventSpeechStart, kEventPartialResult, kEventResultFollows,
                                kEventPartialResult, kEventResult, kEventEnded));
        first = first.isNull() ? result : first;
        EXPECT_EQ(result, first) << bytesPerWrite;
    }
    EXPECT_EQ(WordOf(first), "接听电话");
    // The score that Kaldi's own path gives when the phrase is first accepted.
    EXPECT_NEAR(first["result"][0]["confidence"].asDouble(), 0.7226, 0.02);
}

TEST_F(Recognition, OfTwoCommandsOnlyTheLastIsTheResult) {
    Init(1);
    const Json::Value result = Recognize(ClipPcm("answer_1.wav") + ClipPcm("hangup_1.wav"), R"({"auto_quit": false})");
    EXPECT_EQ(mEvents->Events(kEventPartialResult).at(0).text, "接听电话");
    EXPECT_EQ(result["result"].size(), 1u);
    EXPECT_EQ(WordOf(result), "挂断电话");
}

TEST_F(Recognition, AWakeUpTellsItsSpellingPhonesAndFrames) {
    Init(401);
    const Json::Value result = Recognize(ClipPcm("wake_1.wav"));
    EXPECT_EQ(result["result_type"], "wakeup");
    EXPECT_EQ(result["pinyin"], "(xiao3)^(tang2)^(xiao3)^(tang2)");
    const Json::Value& details = result["word_extra_info"];
    std::vector<int> phones;
    for (const Json::Value& phone : details["word_phone_list"]) {
        phones.push_back(phone.asInt());
    }
    ASSERT_EQ(phones.size(), 12u);
    EXPECT_THAT(std::vector(phones.begin(), phones.begin() + 5), ElementsAre(469, 275, 131, 475, 279));
    // The word lasts 1.44 s, and frames count from the 120 ms that are kept before it.
    EXPECT_NEAR(details["word_start_frame"].asInt(), 12, 5);
    EXPECT_NEAR(details["word_end_frame"].asInt(), 12 + 144, 10);
}

TEST_F(Recognition, RunsWithoutAWord) {
    Init(401);
    EXPECT_EQ(Recognize(ClipPcm("other_1.wav"))["result_type"], "unconfident");

    ASSERT_EQ(Start(), 0);
    mEngine->StopRecognize();
    EXPECT_EQ(ParseJson(mEvents->WaitFor(kEventResult).text)["result_type"], "failure");

    Init(1);
    ASSERT_EQ(Start(), 0);
    Write(SilencePcm(7000));
    EXPECT_EQ(WaitForResult()["result_type"], "unconfident");
    EXPECT_EQ(mEvents->Events(kEventLevel).size(), 150u);
    EXPECT_THAT(mEvents->Types({kEventLevel}),
                ElementsAre(kEventStarted, kEventResultFollows, kEventResult, kEventEnded));
}

TEST_F(Recognition, ARunThatGetsNoAudioGivesUp) {
    Init(1);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(WaitForResult()["result_type"], "unconfident");
    EXPECT_THAT(mEvents->Types(), ElementsAre(kEventStarted, kEventResult, kEventEnded));
}

TEST_F(Recognition, EveryFormOfTheModelGivesTheWordIfTheHostNamesItRightly) {
    Init(1);
    for (const Tools::ModelForm form : {Tools::ModelForm::kText, Tools::ModelForm::kBinary, Tools::ModelForm::kHalf}) {
        Tools::ConvertModel(DataPath("model/final.mdl"), mFiles->ModelPath(), form);
        const auto startJson = [](bool half) { return half ? R"({"half_model": true})" : R"({"half_model": false})"; };
        const bool half = form == Tools::ModelForm::kHalf;
        EXPECT_EQ(Start(startJson(!half)), kErrorGeneral);
        EXPECT_EQ(WordOf(Recognize(ClipPcm("hangup_1.wav"), startJson(half))), "挂断电话");
    }
}

TEST_F(Recognition, BadResourcesFailTheStart) {
    const auto editFile = [this](const char* path, const std::function<void(std::string&)>& edit) {
        return [=] {
            std::string bytes = ReadFile(*mFiles / path);
            edit(bytes);
            WriteFile(*mFiles / path, bytes);
        };
    };
    // A null value removes the key.
    const auto setKey = [this](const char* group, const char* section, const char* key, const Json::Value& value) {
        return [=] {
            mFiles->EditJson("fst/tavix/config.json", [&](Json::Value& root) {
                root[group][section][key] = value;
                if (value.isNull()) {
                    root[group][section].removeMember(key);
                }
            });
        };
    };
    constexpr char kModel[] = "mdl/nnet2/acoustic.mdl";
    // After the header of 66 bytes come the first state's weight and its number of arcs.
    constexpr size_t kFirstInputLabel = 66 + 4 + 8;

    const std::pair<const char*, std::function<void()>> cases[] = {
        {"another version", editFile(kModel, [](std::string& bytes) { bytes += ".1"; })},
        {"truncated model",
         editFile(kModel, [](std::string& bytes) { bytes.erase(bytes.size() / 2, bytes.size() / 2 - 100); })},
        {"label out of range",
         editFile("fst/tavix/HCLG.fst", [](std::string& bytes) { bytes[kFirstInputLabel + 2] = 0x10; })},
        {"short index", editFile("fst/tavix/w2p.idx", [](std::string& bytes) { bytes.resize(100); })},
        {"malformed word table", editFile("fst/tavix/words.txt", [](std::string& bytes) { bytes.insert(0, "x\n"); })},
        {"feature dimension", setKey("DecoderParams", "FeatureInfo", "num_ceps", 13)},
        {"feature type", setKey("DecoderParams", "FeatureInfo", "feature_type", "lpc")},
        {"no mel bins", setKey("DecoderParams", "FeatureInfo", "num_bins", {})},
        {"no prune interval", setKey("DecoderParams", "DecoderConfig", "prune_interval", {})},
        {"chunk of 20 ms", setKey("AsrEngineParams", "EngineControl", "chunk_length_ms_", 20)},
    };
    for (const auto& [name, damage] : cases) {
        mFiles = std::make_unique<SampleResources>();
        damage();
        Init(6);
        EXPECT_EQ(Start(), kErrorGeneral) << name;
    }
}

TEST_F(Recognition, AModelsNameIsNeverACommand) {
    const fs::path before = fs::current_path();
    fs::current_path(mFiles->Path());
    fs::copy_file(mFiles->ModelPath(), "m;touch x|");
    Json::Value params = mFiles->InitParams(401);
    params["acousticsModel"] = "m;touch x|";
    Init(params);
    EXPECT_EQ(WordOf(Recognize(ClipPcm("wake_1.wav"))), kWakeWord);
    EXPECT_FALSE(fs::exists("x"));
    fs::current_path(before);
}

TEST_F(Recognition, TheNpuScoresAWordUpToItsLastSampleAlsoAfterManyFailedStarts) {
    const auto useNpu = [this](int implementor) {
        mFiles->EditJson("wakeup_config.json", [&](Json::Value& root) {
            root["TdnnCustNnetConfig"] = ParseJson(R"({"UseCustNnet": true, "NnetParams": {
                "E2ENpuComputeType": 0, "E2ENpuModelName": "tdnn.om", "E2ENpuModelId": "tdnn"}})");
            root["TdnnCustNnetConfig"]["NnetParams"]["NpuImplementorType"] = implementor;
        });
    };
    NpuModel model = SampleNpuModel(20);
    WriteFile(*mFiles / "tdnn.om", model.Bytes());
    useNpu(/*implementor=*/9);
    Init(401);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Start(), kErrorGeneral);
    }

    useNpu(/*implementor=*/0);
    const std::string word = ClipPcm("wake_1.wav").substr(0, 1940 * kBytesPerMs);
    EXPECT_EQ(WordOf(Recognize(word)), kWakeWord);

    model.runResult = -18;
    WriteFile(*mFiles / "tdnn.om", model.Bytes());
    EXPECT_EQ(Recognize(word)["result_type"], "unconfident") << "the scores must come from the NPU";
}

TEST_F(Recognition, AReloadSwapsTheWordInTheMiddleOfARunUnlessTheNewGraphIsDamaged) {
    constexpr int kListIndexOfUpdate2 = 5;
    mFiles->InstallWakeupSet("custom", kListIndexOfUpdate2);
    Init(401);
    const auto recognizeAfterReload = [this](const std::string& clip) {
        EXPECT_EQ(Start(), 0);
        WriteAndWait(NoisePcm(800));
        mEngine->SetParameter(R"({"update_run_params": {"set_params_index": 2}})");
        mEngine->SetParameter(R"({"reload_lexicon": true})");
        // Too short a pause to end the run.
        return WordOf(Finish(ClipPcm(clip).substr(300 * kBytesPerMs)));
    };
    EXPECT_EQ(recognizeAfterReload("custom_1.wav"), "你好小明");
    EXPECT_EQ(recognizeAfterReload("wake_1.wav"), "");

    const std::string graph = mFiles->LexiconPath() + "aec_wakeup.fst";
    WriteFile(graph, ReadFile(graph).erase(5000, 100000));
    EXPECT_EQ(recognizeAfterReload("wake_1.wav"), kWakeWord);
}

TEST_F(Recognition, RaisedThresholdsRejectTheNextWord) {
    Init(401);
    ASSERT_EQ(Start(), 0);
    const std::string pcm = ClipPcm("wake_1.wav");
    WriteAndWait(pcm.substr(0, 1200 * kBytesPerMs));
    mEngine->SetParameter(R"({"score_judge_params": [0.9, 0.03, -0.1, 0.9, 0.1, 0.0]})");
    const Json::Value result = Finish(pcm.substr(1200 * kBytesPerMs));
    EXPECT_EQ(result["result_type"], "unconfident");
    EXPECT_GT(result["score"].asDouble(), 0.3);

    EXPECT_EQ(WordOf(Recognize(pcm)), kWakeWord);
}

TEST_F(Recognition, ParametersMayBeUpdatedAllThroughARun) {
    Init(401);
    ASSERT_EQ(Start(), 0);
    std::atomic<bool> done = false;
    std::thread host([&] {
        for (int index = 0; !done; ++index) {
            mEngine->SetParameter(R"({"update_run_params": {"set_params_index": )" + std::to_string(index % 13) + "}}");
            std::this_thread::yield();
        }
    });
    const Json::Value result = Finish(ClipPcm("wake_after_speech.wav"), 640);
    done = true;
    host.join();
    EXPECT_EQ(WordOf(result), kWakeWord);
}

TEST_F(Recognition, OnlyThePhraseEnrolledLastWakes) {
    constexpr char kCustom[] = "你好小明";
    const auto expectToWakeOnlyOn = [&](const std::string& phrase) {
        for (const Clip& clip : SampleClips()) {
            if (clip.expected == kWakeWord || clip.expected == kCustom) {
                EXPECT_EQ(WordOf(Recognize(ClipPcm(clip.file))), clip.expected == phrase ? phrase : "") << clip.file;
            }
        }
    };
    Init(kSceneWakeupNormal);
    ASSERT_TRUE(Enroll(kWakeWord));
    expectToWakeOnlyOn(kWakeWord);

    // The resources' own graph has the first phrase, so losing the enrolled one would show.
    ASSERT_TRUE(Enroll(kCustom));
    expectToWakeOnlyOn(kCustom);

    EXPECT_FALSE(Enroll("qqqqqq"));
    mEngine->UpdateLexicon(R"({"scenario_type": 301})");
    EXPECT_EQ(mEvents->WaitFor(kEventLexiconUpdated).param1, kErrorGeneral);
    expectToWakeOnlyOn(kCustom);

    Init(kSceneWakeupNormal);
    EXPECT_EQ(WordOf(Recognize(ClipPcm("custom_1.wav"))), kCustom);
}

// Phrases and voices that the sample does not have, each said once.
TEST_F(Recognition, AnyEnrolledPhraseWakesOnItselfAlone) {
    const std::pair<std::string, std::string> phrases[] = {
        {"你好小雨", "ni_hao_xiao_yu.wav"},
        {"小龙你好", "xiao_long_ni_hao.wav"},
        {"天天开心", "tian_tian_kai_xin.wav"},
        {"大白大白", "da_bai_da_bai.wav"},
    };
    const auto pcm = [](const std::string& file) {
        const std::vector<int16_t> samples = ReadWav(TestDataPath("enrolment/" + file));
        return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
    };
    Init(kSceneWakeupNormal);
    for (const auto& [phrase, clip] : phrases) {
        ASSERT_TRUE(Enroll(phrase)) << phrase;
        for (const auto& [said, file] : phrases) {
            EXPECT_EQ(WordOf(Recognize(pcm(file))), said == phrase ? phrase : "") << phrase << " enrolled, " << file;
        }
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
