// Word lists, thresholds and the network's settings.

#include <gmock/gmock.h>
#include <json/value.h>

#include "pruner/kws1_model_info.h"
#include "pruner/thresholds.h"
#include "pruner/word_lists.h"
#include "utils/string_util.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Utils;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Pair;

JobOptions Options(MultiModelType scene, PruneType type = kPruneKws1) {
    JobOptions options;
    options.type = type;
    options.scene = scene;
    return options;
}

// A count of 0 gives an empty text: the test comes before the decrement, so the wrapped value is
// not used.
std::string Repeated(const std::string& text, size_t count) {
    std::string all;
    while (count-- > 0) {
        all += text;
    }
    return all;
}

TEST(WordLists, PinyinBecomesDictionaryLinesInWordOrder) {
    // Words come out sorted, b before c. In c the part x, which has no pinyin, is passed over,
    // whereas d, whose last part has none, and the empty a give no line. The space before the last
    // syllable stays even if no other precedes it, as in b.
    EXPECT_THAT(GetWordsForChnDict({{"d", "你(ni3)^好"}, {"c", "你(ni3)^x^好(hao3)"}, {"b", "好(hao3)"}, {"a", ""}}),
                ElementsAre("b\t hao3", "c\tni3 hao3"));
}

TEST(WordLists, MalformedAndOverlongListsGiveNothing) {
    // The last element is the number 1, so listOf(2) is ["w", 1]; the number has to come back as
    // the text "1".
    const auto listOf = [](size_t words) { return R"({"p": {"k": [)" + Repeated(R"("w", )", words - 1) + "1]}}"; };
    EXPECT_THAT(GetConfWords(listOf(2), "p", "k").value(), ElementsAre("w", "1"));
    EXPECT_TRUE(GetConfWords(listOf(9999), "p", "k"));
    EXPECT_FALSE(GetConfWords(listOf(10000), "p", "k"));
    // A single element of the wrong type, like the {} in the last case, discards the whole list,
    // and an empty list counts as a failure too.
    for (const char* json : {"", "{", "[]", "{}", R"({"p": 1})", R"({"p": {"k": []}})", R"({"p": {"k": ["w", {}]}})"}) {
        EXPECT_FALSE(GetConfWords(json, "p", "k")) << json;
    }
    // The limit counts lines before empty ones are dropped: this text has 1 + 99998 + 1 = 100000
    // lines and yields two words. Leading spaces belong to the word.
    EXPECT_THAT(ParseWordList(" a\n" + std::string(99998, '\n') + "b").value(), ElementsAre(" a", "b"));
    EXPECT_FALSE(ParseWordList(std::string(100001, '\n')));
}

TEST(Thresholds, AreReadFromTaggedLines) {
    const std::string text =
        "# a comment\n<beam>\t70\n<beam>\n<beam_delta>\t0.5\tmore\nx <phone_confi_threshold>\tnone\n"
        "<consonant_confi_thershold>\t-1\r\n<sentence_confi_threshold>\t0.5\t\n"
        "<proper_sentence_confi_threshold>\t1.0\n<combine_judge_threshold>\t258.9\n<second_chance_threshold>\t4\n"
        "<second_chance_threshold>\t5\t6\n<unconfident_phone_num>\t+3.7\n";
    // The first four fields are in units of 1/512: 0.5 gives 256 and -1 gives -512, while 70 would
    // be 35840 and stops at 32767. A tag without a value leaves the earlier one alone, and "none"
    // gives 0 here. 258.9 ends up as 2, which is 258 - 256, and +3.7 is cut to 3.
    EXPECT_THAT(ParseThresholdText(text, false, std::nullopt).value(),
                FieldsAre(32767, 256, 0, -512, 128, 2, 3, 4, IsEmpty()));
    // `true` takes the sentence threshold from the proper_ line, where 1.0 gives the highest
    // value, 255. The 9 passed in replaces the count of 3 from the text.
    EXPECT_THAT(ParseThresholdText(text, true, 9).value(), FieldsAre(32767, 256, 0, -512, 255, 2, 9, 4, IsEmpty()));
    EXPECT_EQ(ParseThresholdText("<sentence_confi_threshold>\t-0.1", false, 9).value().sentenceConfiThreshold, 0);

    // 200 lines are accepted and 201 are not, whether or not they hold anything.
    EXPECT_TRUE(ParseThresholdText(Repeated("<unconfident_phone_num>\n", 200), false, std::nullopt));
    EXPECT_FALSE(ParseThresholdText(Repeated("\n", 201), false, std::nullopt));
    // In these two fields an unreadable or huge number fails the whole text, unlike the "none" of
    // the phone threshold above.
    EXPECT_FALSE(ParseThresholdText("<combine_judge_threshold>\tnone", false, std::nullopt));
    EXPECT_FALSE(ParseThresholdText("<second_chance_threshold>\t1e60", false, std::nullopt));
}

TEST(Thresholds, TheUnconfidentCountIsThePhrasesOrTheDefault) {
    const std::string json = R"({"p": {"codec_unconfident_phone_num": 1}, "q": {"codec_unconfident_phone_num": "x"},
                                 "default": {"codec_unconfident_phone_num": 2, "soc_unconfident_phone_num": 3}})";
    EXPECT_EQ(GetUnconfidentNum(json, "p", kModelCodec), 1);
    EXPECT_EQ(GetUnconfidentNum(json, "other", kModelCodec), 2);
    // This scene reads the soc_ key, which "p" lacks, so the default's 3 applies although the
    // phrase itself is known.
    EXPECT_EQ(GetUnconfidentNum(json, "p", kModelPcOffice), 3);
    // A value of the wrong type is an error and does not fall back to the default's 2.
    EXPECT_EQ(GetUnconfidentNum(json, "q", kModelCodec), std::nullopt);
    EXPECT_EQ(GetUnconfidentNum("[1]", "p", kModelCodec), std::nullopt);
}

TEST(Thresholds, TheAllModelJsonIsKeyedByPhraseAndScene) {
    Json::Value root;
    ASSERT_TRUE(StringUtil::ParseJsonStr(R"({
        "default": {"aec": {"keyphrase": [1, 0, 0, 0, 0]}, "driveMode": {"keyphrase": [2, 0, 0, 0, 0, 0]}},
        "p": {"aec": {"keyphrase": [3, 0, 0, 0, 1, 0], "hotwordThres": [[1]]},
              "driveMode": {"hotwordThres": [[1, 2]]}, "pcOffice": {"keyphrase": [4, 0, "x", 0, 0, 0]}}})",
                                         root));
    const auto read = [&](MultiModelType scene, bool wakeupType) {
        JobOptions options = Options(scene);
        options.wakeupType = wakeupType;
        return GetAllModelThresConf(root, "p", options);
    };
    // With wakeupType the phrase's own keyphrase counts: 3 * 512 = 1536, and the fifth value, 1,
    // becomes 255. Its hotwordThres is not taken over.
    EXPECT_THAT(read(kModelAec, true).value(), FieldsAre(1536, 0, 0, 0, 255, 0, 0, 0, IsEmpty()));
    // Without wakeupType the default's keyphrase gives 2 * 512 = 1024, and the phrase adds its hot
    // word rows, filled up with zeros to four values.
    EXPECT_THAT(read(kModelDriveMode, false).value(),
                FieldsAre(1024, 0, 0, 0, 0, 0, 0, 0, ElementsAre(ElementsAre(1, 2, 0, 0))));
    EXPECT_FALSE(read(kModelAec, false));
    // "p" has no keyphrase for this scene, and the default's does not step in when wakeupType is
    // set.
    EXPECT_FALSE(read(kModelDriveMode, true));
    EXPECT_FALSE(read(kModelPcOffice, true));
}

TEST(Kws1ModelInfo, DefaultsDependOnSceneAndType) {
    const auto shapeOf = [](const JobOptions& options) {
        const Kws1ModelInfo info = InitKws1ModelInfo(std::nullopt, options).value();
        return std::vector<uint32_t>{info.layerNum, info.bottleNodeNum, info.layersNodeNum[0], info.layersNodeNum[2]};
    };
    // The third layer has twice the bottleneck's nodes: 64 for 32, 128 for 64 and 72 for 36. The
    // prune type outweighs the scene, as the last line shows with the same scene as the second.
    EXPECT_THAT(shapeOf(Options(kModelCodec)), ElementsAre(5, 32, 200, 64));
    EXPECT_THAT(shapeOf(Options(kModelAec)), ElementsAre(5, 64, 200, 128));
    EXPECT_THAT(shapeOf(Options(kModelAec, kPruneNasAndE2E)), ElementsAre(8, 36, 200, 72));
}

TEST(Kws1ModelInfo, EachSceneReadsItsOwnKeys) {
    const std::string json = R"({"qvalues": [1], "aecvalues": [)" + Repeated("2, ", 20) + R"(2],
        "aecDecoderParam": [3], "aecPhonesThrd": [[30, 1], [30, 2], [31], [32, 3]], "aecDealyReport": [4, -5],
        "normalModel": {"layerNum": 10, "bottleNode": 7, "layersNodeNum": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]},
        "aece2ebypass": 6, "aecsaveactive": [1, 2, 3], "aechiddensize": 1000, "drvhiddensize": 1001,
        "lphiddensize": 8, "dtwparams": [1, 2, 3], "e2elowthreshold": 30000})";
    const Kws1ModelInfo info = InitKws1ModelInfo(json, Options(kModelAec)).value();
    // The second value stays 16: the 21 entries of "aecvalues" are not applied, or a 2 would show
    // up here.
    EXPECT_THAT(std::vector(info.qValues.begin(), info.qValues.begin() + 2), ElementsAre(1, 16));
    EXPECT_EQ(info.decoderParams[0], 3);
    // The later entry for 30 wins. Reading stops at [31], which lacks its second value, so the
    // well-formed [32, 3] after it is not reached.
    EXPECT_THAT(info.phonesThrd, ElementsAre(Pair(30, 2)));
    // The values are kept in 16 unsigned bits, so -5 becomes 65536 - 5 = 65531.
    EXPECT_THAT(info.delayReport, ElementsAre(4, 65531));
    // The list has room for nine layers, so the tenth number is dropped although layerNum is 10.
    EXPECT_THAT(info.layersNodeNum, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_THAT(std::tie(info.e2eBypass, info.hiddenSize, info.e2eLowThreshold), FieldsAre(6, 1000, 30000));
    // Three values fit neither the two places here nor the four of dtwParams, and both lists stay
    // at zero instead of being filled in part.
    EXPECT_THAT(info.saveActive, ElementsAre(0, 0));
    EXPECT_THAT(info.dtwParams, ElementsAre(0, 0, 0, 0));

    // The driving scene's own size is 1001, one above the 1000 accepted for the previous scene,
    // and is left at 0.
    EXPECT_EQ(InitKws1ModelInfo(json, Options(kModelDriveMode)).value().hiddenSize, 0U);
    EXPECT_EQ(InitKws1ModelInfo(json, Options(kModelPcOffice)).value().hiddenSize, 8U);
    const Kws1ModelInfo codec = InitKws1ModelInfo(json, Options(kModelCodec)).value();
    // "normalModel" does not reach this scene: the default of 5 layers stands.
    EXPECT_THAT(std::tie(codec.layerNum, codec.e2eBypass, codec.hiddenSize), FieldsAre(5, 0, 8));
}

TEST(Kws1ModelInfo, AWrongValueStopsOneLoaderButAWrongShapeFails) {
    const auto init = [](const std::string& json) { return InitKws1ModelInfo(json, Options(kModelCodec)); };
    const Kws1ModelInfo info =
        init(R"({"qvalues": [1], "lpe2ebypass": "x", "lphiddensize": 8, "e2elowthreshold": 9})").value();
    // The text in "lpe2ebypass" ends the loader that would have read "lphiddensize" next, hence
    // the 0. Loaders before and after it still do their work.
    EXPECT_THAT(std::tie(info.qValues[0], info.hiddenSize, info.e2eLowThreshold), FieldsAre(1, 0, 9));
    EXPECT_EQ(init(R"({"e2elowthreshold": -1})").value().e2eLowThreshold, 0U);
    // Input that is no JSON object leaves the defaults in place; only a model shape that is given
    // and unusable makes the call fail.
    EXPECT_TRUE(init("not JSON"));
    EXPECT_TRUE(init("[1]"));
    // Copied into a std::string because two literals cannot be joined with +. The shapes have too
    // few layers, too many, a negative bottleneck and none at all.
    for (const std::string shape : {R"("layerNum": 1, "bottleNode": 8)", R"("layerNum": 11, "bottleNode": 8)",
                                    R"("layerNum": 5, "bottleNode": -1)", R"("layerNum": 5)"}) {
        EXPECT_FALSE(init(R"({"lpModel": {)" + shape + "}}")) << shape;
    }
}

}  // namespace
}  // namespace DodazOreduz::Asr
