/*
 * Checks how words become phone strings and how long lists of readings are kept short. The fixture
 * writes tiny Chinese and English dictionaries and a pinyin list, builds and opens the lookup
 * files, and hands them to a Pronouncer, which fills one position for each run of a word.
 * GetMixPrns joins these positions into whole words. The last two suites check the sampling and
 * the halving on plain numbers.
 */
#include "graph/pronouncer.h"

#include <gmock/gmock.h>

#include "graph/combinations.h"
#include "graph/fst_utils.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "support/files.h"
#include "support/test_paths.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using Strings = std::vector<std::string>;

class Pronunciations : public testing::Test {
protected:
    void SetUp() override {
        const std::string py2ph = Testing::DataPath("lexicon/pinyin2cmu");
        Testing::WriteFile(mDir / "chn",
                           "1\tyi1\n1\tyao1\n2\ter4\n大\tda4\n大\tdai4\n地\tdi4\n地\tde5\n大地\tda4 di4\n");
        Testing::WriteFile(mDir / "eng",
                           "b\tB IY\nhail\tHH EY1 L\nhey\tHH EY\nma\tM AA\none\tW AH N\none\tHH W AH N\n"
                           "s\tEH S\ntwo\tT UW\nu\tY UW\n");
        // The leading space, the carriage return and the blank line are deliberate noise: "nima"
        // below still has to find MA1 and MA3.
        Testing::WriteFile(mDir / "pinyin.dict", "MA1\n MA3\r\n\nNI2\nNI3\n");
        // The two builders write the darts and heap files that the tries open next, so they have
        // to run first.
        ASSERT_TRUE(DodazOreduz::Asr::ChnDictMaker().BuildG2pDict(mDir / "chn", py2ph, mDir.Path()));
        ASSERT_TRUE(DodazOreduz::Asr::EngDictMaker().BuildEngG2pDict(mDir / "eng", mDir.Path()));
        ASSERT_TRUE(mTrie.TrieChnOpen(mDir / "chn-darts.dic", mDir / "chn_heap"));
        ASSERT_TRUE(mTrie.TrieEngOpen(mDir / "eng-darts.dic", mDir / "eng_heap"));
        ASSERT_TRUE(mPinyin.ReadPinyinDict(mDir / "pinyin.dict"));
        ASSERT_TRUE(mPinyin.ReadPy2phDict(py2ph));
    }

    std::vector<WordPosition> Positions(const std::string& word, Pronouncer::Options options = {}) const {
        Utils::SubWords subWords;
        Utils::FuzzyProcess::SplitIntoSubWords(FstUtils::ToUtf16(word), subWords);
        Utils::FuzzyProcess::RemoveNonUseWordsCase(subWords);
        std::vector<WordPosition> positions;
        if (!Pronouncer(mTrie, mFuzzy, mPinyin, options).GetWordSp(subWords, positions)) {
            // A failed lookup becomes one empty position, so a case can expect it as {} and still
            // pass the size check.
            positions.assign(1, {});
        }
        return positions;
    }

    Testing::TempDir mDir;
    Utils::TrieUtils mTrie;
    Utils::FuzzyProcess mFuzzy;
    PinyinTables mPinyin;
};

TEST_F(Pronunciations, OfOneRun) {
    constexpr Pronouncer::Options kChinese{kLanguageChinese, false};
    constexpr Pronouncer::Options kChinesePaused{kLanguageChinese, true};
    constexpr Pronouncer::Options kEnglishPaused{kLanguageEnglish, true};
    const struct {
        const char* word;
        Pronouncer::Options options;
        Strings expected;
    } cases[] = {
        {"大地", kChinese, {"D AA4 D IY4"}},
        {"大，地", kChinesePaused, {"D AA4 D IY4", "D AA4 SIL D IY4"}},
        {"地大", kChinese, {"D IY4 D AA4", "D IY4 D AY4", "D AH5 D AA4", "D AH5 D AY4"}},
        {"大海", kChinese, {}},
        {"12", kChinese, {"Y IY1 ER4", "Y AW1 ER4", "W AH N T UW", "HH W AH N T UW"}},
        {"13", kChinese, {}},
        {"USB", kChinese, {"Y UW EH S B IY"}},
        {"usb", kChinese, {"Y UW EH S B IY"}},
        {"usbusb", kChinese, {}},
        {"nima", kChinese, {"N IY2 M AA1", "N IY3 M AA1", "N IY2 M AA3", "N IY3 M AA3"}},
        {"nini", kEnglishPaused, {}},
        {"Ma", kChinesePaused, {"M AA1", "M AA3", "M AA"}},
        {"two", kChinesePaused, {"T UW", "T UW1"}},
        {"hail", kEnglishPaused, {"HH EY1 L", "HH EY1 SIL L"}},
        {"hey", kEnglishPaused, {"HH EY"}},
    };
    for (const auto& [word, options, expected] : cases) {
        const std::vector<WordPosition> positions = Positions(word, options);
        ASSERT_EQ(positions.size(), 1U) << word;
        Strings phones;
        for (const Candidate& candidate : positions[0]) {
            phones.push_back(candidate.phones);
        }
        EXPECT_EQ(phones, expected) << word;
    }
    // A paused form directly follows its plain one, so index 1 is still the first reading.
    EXPECT_EQ(Positions("nima", kChinesePaused)[0][1].phones, "N IY2 SIL M AA1");
}

TEST_F(Pronunciations, OfAMixedWordCombineItsRunsAndCarryMarks) {
    Strings words;
    for (const Candidate& word : GetMixPrns(Positions("大two"))) {
        words.push_back(word.spelling + " " + word.phones);
    }
    // Two readings of 大 times two of "two" give four words. The marks run over the joined word: _B
    // on its first phone, _E on its last, _I between, and _S on a phone that stands alone.
    EXPECT_THAT(words, ElementsAre("(da4)^two D_B AA4_I T_I UW_E", "(da4)^two D_B AA4_I T_I UW1_E",
                                   "(dai4)^two D_B AY4_I T_I UW_E", "(dai4)^two D_B AY4_I T_I UW1_E"));
    EXPECT_EQ(AddBies("ER4"), "ER4_S");
}

TEST_F(Pronunciations, OfLongRunsAreSampled) {
    // 2^70 readings in each language.
    const size_t count = Positions(std::string(70, '1'))[0].size();
    // The bounds fit 100 to 199 samples for each of the two languages.
    EXPECT_GE(count, 200U);
    EXPECT_LT(count, 400U);
}

TEST(Combinations, AreTakenAtARegularStride) {
    // There are 10 * 10 * 3 = 300 combinations, so the stride is 300 / 100 = 3. Sample 1 is number
    // 3, or (0, 1, 0), and sample 99 is number 297, or (9, 9, 0).
    const std::vector<Combination> samples = SampleCombinations({10, 10, 3}, Fastest::kLast, 100);
    ASSERT_EQ(samples.size(), 100U);
    EXPECT_THAT(samples[1], ElementsAre(0, 1, 0));
    EXPECT_THAT(samples[99], ElementsAre(9, 9, 0));
    // The stride rounds down, 199 / 100 = 1, so nearly twice the limit can come back.
    EXPECT_EQ(SampleCombinations({199}, Fastest::kFirst, 100).size(), 199U);

    // 2^64 would wrap to 0 in a 64-bit size_t, yet the count must stay large. A real factor of
    // zero still gives 0.
    std::vector<size_t> overflowing(64, 2);
    EXPECT_GT(CountCombinations(overflowing), 100U);
    overflowing.push_back(0);
    EXPECT_EQ(CountCombinations(overflowing), 0U);
}

TEST(CutPrnsList, HalvesTheLargestPosition) {
    const auto numbered = [](int count) {
        WordPosition position;
        for (int i = 0; i < count; ++i) {
            position.push_back({std::to_string(i), ""});
        }
        return position;
    };
    std::vector<WordPosition> positions = {numbered(9), numbered(8), numbered(2)};
    // 9 * 8 * 2 = 144 is over 100, so the 9 shrinks to 4 by keeping entries 0, 2, 4 and 6, and 4 *
    // 8 * 2 = 64 fits.
    CutPrnsList(positions, 100);
    ASSERT_THAT(CountsOf(positions), ElementsAre(4, 8, 2));
    EXPECT_EQ(positions[0][3].phones, "6");

    positions = {numbered(10), numbered(10)};
    // A product of exactly 100 is within the limit, so nothing is cut.
    CutPrnsList(positions, 100);
    EXPECT_THAT(CountsOf(positions), ElementsAre(10, 10));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
