/*
 * Decodes each sample clip chunk by chunk, judges the best path after each chunk until a phrase is
 * accepted, and judges once more when the clip has ended. LoadSampleSet supplies the graph and the
 * scene, Judge turns a path into a word and a score, and the test compares the first and the last
 * verdict with the expected table. An empty word means that nothing was accepted.
 */
#include <gtest/gtest.h>

#include "dodaz_asr/scene.h"
#include "postprocess/post_processor_factory.h"
#include "postprocess/step_fixture.h"
#include "toolkit/sample_decoder.h"

// The post-processors on the paths of real speech, against verdicts that were worked out from Kaldi's paths.
namespace DodazOreduz::Speech::Asr::Test {
namespace {

namespace Sample = kaldi::Testing;

constexpr double kScoreTolerance = 0.0002;  // The expected scores have four decimals.

struct Verdict {
    std::string word;
    double score = 0.0;
};

std::shared_ptr<KaldiDecoderResource> LoadSampleSet(const std::string& name) {
    // The scene chosen here later decides which post-processor Judge creates. Any other set name
    // gets the wake-up scene.
    auto resource = MakeBareResource(name == "incomingcall" ? kSceneIncomingCall
                                     : name == "tavix"      ? kSceneCallAnswer
                                                            : kSceneWakeupNormal);
    const std::string dir = Testing::TestDataPath("sample/graphs/" + name);
    EXPECT_TRUE(resource->LoadFst(
        {dir + "/HCLG.fst", dir + "/words.txt", dir + "/words.cfg", dir + "/w2p.idx", dir + "/addr_map.txt"}));
    return resource;
}

// The final result of a run that has this one step, under the default thresholds.
Verdict Judge(const std::shared_ptr<KaldiDecoderResource>& resource, const kaldi::Lattice& path) {
    // Each call makes a new processor, so a verdict rests on this path alone and not on what
    // earlier chunks left behind.
    const auto processor = PostProcessorFactory::CreatePostProcessor(resource->mScene);
    processor->InitProcessor(resource, std::make_shared<LocalAsrEngineParams>());
    PostProcessInfo info;
    info.bestPath = &path;
    std::string out;
    processor->PostProcess(info, out);
    info.isResult = true;
    processor->PostProcess(info, out);

    const Json::Value result = ParseJson(out);
    // Raw results keep the word and its confidence in the first element of an array, the others at
    // the top level. A member that is absent reads as "" or 0, which gives the empty verdict.
    if (result["result_type"] == "raw") {
        return {result["result"][0]["word"].asString(), result["result"][0]["confidence"].asDouble()};
    }
    return {result["word"].asString(), result["score"].asDouble()};
}

TEST(SamplePaths, PhrasesAreAcceptedInTheExpectedChunkWithTheExpectedScore) {
    for (const auto& expected : Sample::ExpectedPaths()) {
        const std::string& wav = expected.at("clip");
        SCOPED_TRACE(wav);
        // Declared before the search, so that the graph outlives the decoder that walks it.
        const auto resource = LoadSampleSet(expected.at("graph"));
        Sample::SampleDecoder search(*resource->mHclg);

        Verdict first;
        int quietChunks = 0;
        Sample::Feed(Sample::ReadAudio(Testing::DataPath("audio/" + wav)), &search.features, [&] {
            search.decoder.AdvanceDecoding();
            search.decoder.GetBestPath(false, &search.path, &search.secondPath);
            // Once a word is accepted, `first` is kept and the count stands still. An acceptance
            // in the fourth chunk thus leaves quietChunks at 3, the chunk's index from zero.
            if (first.word.empty()) {
                first = Judge(resource, search.path);
                quietChunks += first.word.empty();
            }
        });
        search.decoder.FinalizeDecoding();
        // The search is closed first, and `true` then asks for the best path with the final costs
        // of its end states, which the paths inside the clip do without.
        search.decoder.GetBestPath(true, &search.path, &search.secondPath);
        const Verdict last = Judge(resource, search.path);

        // The table spells this phrase differently from the post-processor's output.
        const std::string phrase = expected.at("accepted") == "派的接听" ? "PAD接听" : expected.at("accepted");
        EXPECT_EQ(first.word, phrase);
        EXPECT_EQ(last.word, phrase);
        // Clips that must stay silent have no chunk or score to compare, and std::stoi would throw
        // on a text without a number.
        if (!phrase.empty()) {
            EXPECT_EQ(quietChunks, std::stoi(expected.at("accepted_chunk")));
            EXPECT_NEAR(first.score, std::stod(expected.at("accepted_score")), kScoreTolerance);
            EXPECT_NEAR(last.score, std::stod(expected.at("target_score")), kScoreTolerance);
        }
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
