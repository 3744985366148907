/*
 * Tests the streaming decoders for nnet2 and nnet3 models: resets, a second graph, lattices, end
 * points, memory on long streams, and running the network beside the search. Audio goes into a
 * feature pipeline, AdvanceDecoding consumes the frames it makes ready, and paths or lattices are
 * then read from the decoder. The nnet2 cases use the sample model, while the nnet3 ones compare
 * with a search over stored scores. Frame counts start again at a reset, and the base frame says
 * where in the stream they start.
 */
#include <future>

#include "sample_decoder.h"
#include "toolkit/search/compact_lattice.h"
#include "toolkit/search/online_endpoint.h"
#include "toolkit/search/single_utterance_nnet3_decoder.h"

namespace kaldi::Testing {
namespace {

using DodazOreduz::Testing::ConformancePath;
using testing::HasSubstr;

// The word of the wake-up graph's phrase.
constexpr int32_t kWakeWord = 1;

// Feeds the audio, and again from its start, until the search holds this many frames.
void DecodeUntil(int32_t numFrames, const std::vector<float>& audio, OnlineNnet2FeaturePipeline* features,
                 SingleUtteranceNnetDecoder* decoder) {
    // The audio goes in as pieces of 160 samples, with the count checked after each, so decoding
    // can stop close to the wanted number.
    constexpr size_t kFrame = 160;
    int32_t decoded = 0;
    int32_t second = 0;
    for (size_t frame = 0; decoded < numFrames; ++frame) {
        // Wraps around after the last whole piece and drops the remainder: with 16,100 samples
        // there are 100 pieces, and number 103 starts at sample 480. The audio must hold at least
        // one piece, or the modulus would be zero.
        features->AcceptWaveform(kSampleRate, &audio[frame % (audio.size() / kFrame) * kFrame], kFrame);
        decoder->AdvanceDecoding();
        decoder->NumFramesDecoded(decoded, second);
    }
}

std::pair<int32_t, int32_t> BaseAndCount(const SingleUtteranceNnetDecoder& decoder) {
    // Starts at -1, so a value the decoder does not set cannot be mistaken for a count of zero.
    std::pair<int32_t, int32_t> result = {-1, -1};
    int32_t second = 0;
    decoder.GetBaseFrame(result.first);
    decoder.NumFramesDecoded(result.second, second);
    return result;
}

// Follows the first arc that carries each word and never goes back to try another. That is enough
// in a determinised lattice, where a state has at most one arc for a word.
bool HasWords(const CompactLattice& lattice, const std::vector<int32_t>& words) {
    const CompactLattice::State* state = &lattice.states.at(0);
    for (const int32_t word : words) {
        const auto arc = std::find_if(state->arcs.begin(), state->arcs.end(),
                                      [word](const CompactLattice::Arc& candidate) { return candidate.word == word; });
        if (arc == state->arcs.end()) {
            return false;
        }
        state = &lattice.states.at(arc->nextstate);
    }
    // The words must make up a whole sentence; stopping at a state that is not final means they
    // are merely the start of one.
    return state->final.has_value();
}

class Nnet2Decoder : public testing::Test {
protected:
    const DecodingGraph mGraph = SampleGraph("wakeup");
    const std::vector<float> mAudio = SampleClip("wake_1");
};

TEST_F(Nnet2Decoder, ResetsMoveTheBaseFrameThroughTheStream) {
    SampleDecoder sample(mGraph);
    SingleUtteranceNnetDecoder& decoder = sample.decoder;
    DecodeUntil(150, mAudio, &sample.features, &decoder);
    // Asks to keep 200 frames when there are only 150, so nothing is dropped and the base stays at
    // 0.
    decoder.ResetDecoding(200);
    EXPECT_EQ(BaseAndCount(decoder), std::make_pair(0, 150));
    DecodeUntil(300, mAudio, &sample.features, &decoder);
    decoder.FinalizeDecoding();
    // Without an argument no frames are kept: the base moves on by the 300 decoded and the count
    // returns to 0.
    decoder.ResetDecoding();
    EXPECT_EQ(BaseAndCount(decoder), std::make_pair(300, 0));
    DecodeUntil(500, mAudio, &sample.features, &decoder);
    // Of the 500 frames since the last reset, 300 are dropped and 200 kept, so the base goes from
    // 300 to 600.
    decoder.ResetDecoding(200);
    EXPECT_EQ(BaseAndCount(decoder), std::make_pair(600, 200));
    // The wake word must still be found in the part of the search that was kept.
    decoder.GetBestPath(false, &sample.path, nullptr);
    EXPECT_THAT(ToPath(sample.path).words, testing::Contains(kWakeWord));
}

TEST_F(Nnet2Decoder, ASecondGraphIsSearchedAsIfAlone) {
    const DecodingGraph secondGraph = SampleGraph("incomingcall");
    // Alternatives are kept here because the lattices are read at the end. The decoder with the
    // second graph alone does without them and must find the same path.
    SampleDecoder both(mGraph, SampleConfig(true), &secondGraph);
    SampleDecoder alone(secondGraph);
    EXPECT_THAT(both.Decode(mAudio).words, testing::ElementsAre(kWakeWord));
    const Path second = alone.Decode(mAudio);
    EXPECT_EQ(ToPath(both.secondPath).ids, second.ids);

    int32_t counts[2] = {-1, -1};
    alone.decoder.NumFramesDecoded(counts[0], counts[1]);
    // A path has one transition id for each frame, so their number is the frame count. Without a
    // second graph, the second count is left untouched.
    EXPECT_THAT(counts, testing::ElementsAre(second.ids.size(), -1));
    both.decoder.NumFramesDecoded(counts[0], counts[1]);
    EXPECT_THAT(counts, testing::Each(second.ids.size()));

    CompactLattice lattices[2];
    both.decoder.GetLattice(true, &lattices[0], &lattices[1]);
    EXPECT_TRUE(HasWords(lattices[0], {kWakeWord}));
    EXPECT_TRUE(HasWords(lattices[1], second.words));
}

TEST_F(Nnet2Decoder, ALatticeNeedsFramesAndDeterminisation) {
    OnlineNnet2DecodingConfig config = SampleConfig(true);
    config.decoder_opts.determinize_lattice = false;
    SampleDecoder sample(mGraph, config);
    CompactLattice lattice;
    const auto getLattice = [&] { sample.decoder.GetLattice(true, &lattice, nullptr); };
    // The two conditions are checked in this order: with no frames decoded, the error is about
    // frames although determinisation is off as well. One frame is enough to reach the second.
    EXPECT_THAT(ErrorOf(getLattice), HasSubstr("You cannot get a lattice if you decoded no frames."));
    DecodeUntil(1, mAudio, &sample.features, &sample.decoder);
    EXPECT_THAT(ErrorOf(getLattice), HasSubstr("determinize-lattice option is false: not supported at the moment"));
}

TEST_F(Nnet2Decoder, TheEndPointComesInTheSilenceAfterTheWord) {
    OnlineEndpointConfig config;
    config.silence_phones = "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20";
    std::vector<float> audio = mAudio;
    const std::vector<float> silence = SampleClip("silence");
    audio.insert(audio.end(), silence.begin(), silence.end());
    SampleDecoder sample(mGraph);
    std::vector<bool> ended;
    Feed(audio, &sample.features, [&] {
        sample.decoder.AdvanceDecoding();
        // Asked after each chunk, so the position in this list tells when the end point came.
        ended.push_back(sample.decoder.EndpointDetected(config));
    });
    // The word ends within the tenth chunk.
    EXPECT_EQ(std::count(ended.begin(), ended.begin() + 12, true), 0);
    // The silence added after the clip must be long enough for a rule to apply by its last chunk.
    EXPECT_TRUE(ended.back());
}

TEST_F(Nnet2Decoder, AGraphOfALargerModelIsRefusedAtOnce) {
    const auto small = Parse<Model<nnet2::AmNnet>>(ConformanceFile("nnet2/tdnn/model.mdl"));
    // The refusal has to come from the constructor, before any audio, because the graph uses
    // transition ids that the smaller model does not have.
    EXPECT_THAT(ErrorOf([&] { SampleDecoder(mGraph, SampleConfig(), nullptr, small); }), HasSubstr("transition ids"));
}

TEST_F(Nnet2Decoder, TextBinaryAndHalfFormsGiveTheSameWords) {
    const std::vector<float> audio = SampleClip("wake_after_speech");
    const Path expected = SampleDecoder(mGraph).Decode(audio);
    ASSERT_THAT(expected.words, testing::Contains(kWakeWord));
    for (const bool half : {false, true}) {
        // The first round goes through text, the second through binary with halves, which the
        // reader has to be told about. Halves lose precision and may shift the costs, so just the
        // words are compared.
        const auto model = Parse<Model<nnet2::AmNnet>>(Serialize(SampleModel(), half, half), half);
        EXPECT_EQ(SampleDecoder(mGraph, SampleConfig(), nullptr, model).Decode(audio).words, expected.words) << half;
    }
}

TEST_F(Nnet2Decoder, MemoryStaysLevelOnALongStream) {
    SampleDecoder sample(mGraph);
    // The test relies on counting heap bytes, which is impossible once the allocator has been
    // replaced.
    if (!HeapIsCounted()) {
        GTEST_SKIP() << "a sanitizer has replaced the allocator";
    }
    int64_t settled = 0;
    for (int round = 0; round < 50; ++round) {
        for (size_t begin = 0; begin + kChunk <= mAudio.size(); begin += kChunk) {
            sample.features.AcceptWaveform(kSampleRate, &mAudio[begin], kChunk);
            sample.decoder.AdvanceDecoding();
            sample.decoder.GetBestPath(false, &sample.path, nullptr);
        }
        // Keeps 200 frames each round, so what the search holds should not depend on how long the
        // stream has run.
        sample.decoder.ResetDecoding(200);
        // The first ten rounds let buffers reach their usual size. The growth over the other forty
        // is limited to 32,768 bytes, less than the 44,000 that four bytes for each frame would
        // take.
        settled = round == 9 ? BytesInUse() : settled;
    }
    // Four bytes more for each of these 11,000 frames would be seen.
    EXPECT_LT(BytesInUse() - settled, 32 * 1024);
}

// The order of the members matters: mInfo is built from mModel, and mDecoder from the model,
// mInfo, mGraph and mFeatures, so it has to come last.
class Nnet3Decoder : public testing::Test {
protected:
    // Compares with a plain search over the scores that Kaldi computed from the same audio.
    void ExpectPathOfKaldisScores() {
        // The reference search has the same graph and default options, and differs in taking its
        // scores from a table. A different path therefore points to the features, the network or
        // the streaming.
        TableDecodable scores(ReadRows(ConformancePath("nnet3/tdnn/loglikes_from_audio.mat")), &mModel.transitions);
        LatticeFasterOnlineDecoder search(mGraph, {});
        search.InitDecoding();
        search.AdvanceDecoding(&scores);
        Lattice expected;
        search.GetBestPath(&expected, true);

        Lattice path;
        mDecoder.FinalizeDecoding();
        mDecoder.GetBestPath(true, &path, nullptr);
        EXPECT_EQ(ToPath(path).ids, ToPath(expected).ids);
        EXPECT_NEAR(ToPath(path).weight.Total(), ToPath(expected).weight.Total(), 1e-2);
    }

    const Model<nnet3::AmNnetSimple> mModel =
        Parse<Model<nnet3::AmNnetSimple>>(ConformanceFile("nnet3/tdnn/model.mdl"));
    const nnet3::DecodableNnetSimpleLoopedInfo mInfo{{}, mModel.acoustic};
    const DecodingGraph mGraph{ConformancePath("graph/three_state/HCLG.fst")};
    const std::vector<float> mAudio = ReadAudio(ConformancePath("features/short.wav"));
    OnlineNnet2FeaturePipeline mFeatures{DefaultFeatures()};
    SingleUtteranceNnet3DecoderExt mDecoder{{}, mModel.transitions, mInfo, mGraph, &mFeatures};
};

TEST_F(Nnet3Decoder, DecodesAStream) {
    CompactLattice lattice;
    EXPECT_THAT(ErrorOf([&] { mDecoder.GetLattice(true, &lattice, nullptr); }), HasSubstr("decoded no frames"));
    for (size_t begin = 0; begin < mAudio.size(); begin += kChunk) {
        // The last chunk may be shorter than the others, so its length is cut to what is left.
        mFeatures.AcceptWaveform(kSampleRate, &mAudio[begin], std::min(kChunk, mAudio.size() - begin));
        mDecoder.AdvanceDecoding();
    }
    // Tells the pipeline that no more audio follows, so frames waiting for later context become
    // ready; the next call decodes them.
    mFeatures.InputFinished();
    mDecoder.AdvanceDecoding();
    // Plain decoding leaves this count at 0. It belongs to the separate NnetComputing calls used
    // in the next test.
    EXPECT_EQ(mDecoder.NumFramesNnetComputed(), 0);
    ExpectPathOfKaldisScores();
}

TEST_F(Nnet3Decoder, TheNetworkMayRunBesideTheSearch) {
    const auto computeBesideSearch = [this] {
        // Read once before the thread starts, and no audio arrives until it has ended, so both
        // sides work towards a fixed number of frames.
        const int32_t ready = mDecoder.NumFramesReady();
        // The async policy is required: a deferred task would never report ready, and the loop
        // below would not end.
        auto network = std::async(std::launch::async, [&] {
            while (mDecoder.NumFramesNnetComputed() < ready) {
                mDecoder.NnetComputing();
            }
        });
        while (network.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            mDecoder.AdvanceDecodingByNnetComputed();
        }
        network.get();
        // Takes the frames that the network finished after the last pass of the loop but before
        // its thread ended. Without this call the count checked next could fall short.
        mDecoder.AdvanceDecodingByNnetComputed();
        EXPECT_EQ(BaseAndCount(mDecoder).second, ready);
    };
    for (size_t begin = 0; begin < mAudio.size(); begin += kChunk) {
        mFeatures.AcceptWaveform(kSampleRate, &mAudio[begin], std::min(kChunk, mAudio.size() - begin));
        computeBesideSearch();
    }
    mFeatures.InputFinished();
    computeBesideSearch();
    ExpectPathOfKaldisScores();
}

TEST_F(Nnet3Decoder, ResetsMoveTheBaseFrameThroughTheStream) {
    DecodeUntil(100, mAudio, &mFeatures, &mDecoder);
    mDecoder.ResetDecoding();
    DecodeUntil(300, mAudio, &mFeatures, &mDecoder);
    // The reset moved the base to 100, and the 300 frames are counted from there. Keeping 200 of
    // them then drops 100 more and moves the base to 200.
    EXPECT_EQ(BaseAndCount(mDecoder), std::make_pair(100, 300));
    mDecoder.ResetDecoding(200);
    EXPECT_EQ(BaseAndCount(mDecoder), std::make_pair(200, 200));
}

TEST_F(Nnet3Decoder, EndPointsAreTimedInSubsampledFrames) {
    nnet3::NnetSimpleLoopedComputationOptions options;
    // One decoded frame now stands for three feature frames.
    options.frame_subsampling_factor = 3;
    const nnet3::DecodableNnetSimpleLoopedInfo info(options, mModel.acoustic);
    OnlineNnet2FeaturePipeline features(DefaultFeatures());
    SingleUtteranceNnet3DecoderExt decoder({}, mModel.transitions, info, mGraph, &features);
    Feed(mAudio, &features, [&] { decoder.AdvanceDecoding(); });

    const float seconds = static_cast<float>(mAudio.size()) / kSampleRate;
    OnlineEndpointConfig config;
    // Sets the length of the utterance as the deciding condition, first just below the real
    // duration and then just above. If decoded frames were timed as feature frames, three seconds
    // of audio would seem to last one, and the first check would fail.
    config.rule5.min_utterance_length = seconds - 0.1f;
    EXPECT_TRUE(decoder.EndpointDetected(config));
    config.rule5.min_utterance_length = seconds + 0.1f;
    EXPECT_FALSE(decoder.EndpointDetected(config));
}

}  // namespace
}  // namespace kaldi::Testing
